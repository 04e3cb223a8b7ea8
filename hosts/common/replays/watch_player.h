// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "hosts/common/files/host_files.h"
#include "hosts/common/pacing/host_sync.h"
#include "hosts/common/replays/watch_bar.h"
#include "hosts/common/replays/watch_control.h"

namespace vex::hosts {

// What a host does differently while a replay plays: the viewer's keys, the speed (the pacing
// sees a wall clock that runs that many times as fast), and seeking, during which the game
// runs with no pacing, no picture and no sound to the point sought. A pause in force when a
// seek begins holds again on arrival; at the replay's end the game stands still.
class WatchPlayer {
  public:
    // `realNanos` is the host's wall clock; `redraw` shows the whole picture again.
    WatchPlayer(WatchControl& control, HostSync& sync, std::function<std::int64_t()> realNanos,
                std::function<void()> redraw);

    // At each sync, before pacing: true while the game races to a point sought (the host then
    // only delivers the input).
    bool racing(platform::GameTime now);
    bool stillRacing(platform::GameTime now) const { return target_ > now; }
    // While racing, the next time the game must stop for: the next input or the target.
    platform::GameTime racingUntil(platform::GameTime feedNext) const;
    bool audible() const { return speed_ == 1 && target_ < 0; }

    // A viewer's key: acted on at once, or (seeking) at the next applyPending. Quit throws
    // ProgramExit.
    void key(ViewerKey key, platform::GameTime now);
    // A seek to a share (0 to 1) of the replay, as from a bar or a slider.
    void seekToShare(double share);
    // After the host's events: a seek asked for may put the game back (this throws then).
    void applyPending(platform::GameTime now);

    // The wall clock the pacing sees, and back to the host's own.
    std::int64_t pacedWall(std::int64_t real) const;
    std::int64_t realWall(std::int64_t paced) const;

    WatchBarState barState(platform::GameTime now) const;

  private:
    void seekTo(platform::GameTime target, platform::GameTime now);
    void setSpeed(int speed);

    WatchControl& control_;
    HostSync& sync_;
    std::function<std::int64_t()> realNanos_;
    std::function<void()> redraw_;
    platform::GameTime target_ = -1;  // racing to it while not negative
    std::optional<platform::GameTime> then_;
    std::optional<platform::GameTime> pending_;
    bool pausedBefore_ = false;
    int speed_ = 1;
    std::int64_t realBase_ = 0, pacedBase_ = 0;
    // With VEXARON_SEEK_LOG set: each seek's target and its wall time to arrive, a line each.
    std::unique_ptr<OutputFile> log_;
    std::int64_t seekStart_ = 0;
};

// The file VEXARON_SEEK_LOG names for the seek log, or nullptr (seek_log_from_environment.cpp);
// the page has no environment to name one in, and carries no code for it (seek_log_page.cpp).
const char* seekLogName();

}  // namespace vex::hosts
