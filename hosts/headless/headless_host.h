// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hosts/common/input/input_feed.h"
#include "hosts/common/pacing/host_sync.h"
#include "platform/host.h"

namespace vex::hosts {

// No window, no sound, no clock: game time runs as fast as the machine computes it, and
// only the input script and the end of a timed run interrupt it.
//
// Game time counts nanoseconds, enough for 292 years. Nothing scripted comes near a
// century, but an idle run with nothing scheduled races through one in a few hours of wall
// time; from `pacedFrom` on, game time keeps to the wall clock, so no length of run can
// exhaust the count.
class HeadlessHost : public platform::Host {
  public:
    static constexpr platform::GameTime kPacedFrom =
        100LL * 365 * 24 * 3600 * platform::kNanosPerSecond;

    // `wall` is the clock to keep to once paced (the steady clock when null).
    explicit HeadlessHost(InputFeed& feed, platform::GameTime pacedFrom = kPacedFrom,
                          SyncWindow* wall = nullptr);

    void sync(platform::HostPort& machine, platform::GameTime now) override;
    platform::GameTime nextInputTime(platform::GameTime now) override;

  private:
    InputFeed& feed_;
    platform::GameTime pacedFrom_;
    SyncWindow& wall_;
    HostSync pacer_;
};

}  // namespace vex::hosts
