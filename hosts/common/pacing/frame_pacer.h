// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "platform/host_port.h"

namespace vex::hosts {

// When a window shows the next frame: on a steady beat of the display's period, and only at
// a moment the game's picture is whole. A frame that falls due while the game is between
// erasing a sprite and drawing it again waits for the next whole moment, which the machine
// reports with a call of its own (usually well under a millisecond of game time later).
class FramePacer {
  public:
    // A game that draws for this long without a whole moment (a screen built up piece by
    // piece) is shown as it stands.
    static constexpr std::int64_t kLongestHold_ns = 50'000'000;

    explicit FramePacer(std::int64_t period_ns = 16'666'667) : period_(period_ns) {}
    void setPeriod(std::int64_t period_ns) { period_ = period_ns; }
    std::int64_t period() const { return period_; }

    // When the next frame is due (a host asleep wakes for it).
    std::int64_t nextDue() const { return next_; }
    bool due(std::int64_t wall_ns) const { return wall_ns >= next_; }
    // True when a frame is to be shown now; then the caller shows it and calls shown(). A
    // due frame held back for a whole picture asks the machine to say when there is one.
    bool offer(platform::HostPort& machine, std::int64_t wall_ns);
    void shown(const platform::HostPort& machine, std::int64_t wall_ns);
    // The next offer shows a frame (the window must be drawn again at once).
    void dueNow() { next_ = 0; }

    // Input just went to the machine: the first whole picture after the game has read it and
    // drawn anything is shown at once, off the beat, so that a key's effect waits for no
    // frame. Meanwhile the host should not sleep (the game may be ahead of the wall clock,
    // and the read would wait for the next wake-up).
    void inputDelivered(const platform::HostPort& machine);
    bool hurrying() const { return hurry_; }
    // The game may run this far past the input without reading it before the hurry ends.
    static constexpr platform::GameTime kLongestHurry = 20 * platform::kNanosPerMilli;

  private:
    std::int64_t period_;
    std::int64_t next_ = 0;
    std::int64_t heldSince_ = -1;  // when the frame due began to wait for a whole picture
    bool hurry_ = false;
    bool noticedSince_ = false;  // the game has found its input since it came
    platform::GameTime inputAt_ = 0;
    std::uint64_t noticedAtInput_ = 0, versionAtNotice_ = 0;
};

}  // namespace vex::hosts
