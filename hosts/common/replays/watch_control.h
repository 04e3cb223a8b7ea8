// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "platform/game_time.h"

namespace vex::hosts {

// What a host playing a replay asks of the player that runs the game: how long the replay is,
// the scores to show, and going back. The host itself runs the game on, as fast as it can, up
// to a point sought ahead.
class WatchControl {
  public:
    virtual ~WatchControl() = default;
    // The game time the replay ends at.
    virtual platform::GameTime length() const = 0;
    virtual int players() const = 0;
    virtual std::array<int, 2> scores() const = 0;
    // The viewer wants `target` while the game stands at `now`. When an earlier moment kept on
    // the way is nearer to it (or the target lies behind), the game is put back there: this
    // throws, the game's stack unwinds, and the game goes on from that moment.
    virtual void rewindFor(platform::GameTime target, platform::GameTime now) = 0;
};

// The viewer's keys, the same in every host.
enum class ViewerKey {
    PauseToggle,
    Speed1,
    Speed2,
    Speed4,
    Speed8,
    FasterCycle,  // 1x, 2x, 4x, 8x, back to 1x
    Back,         // 5 s
    Forward,
    BackLong,  // 60 s
    ForwardLong,
    Restart,
    End,
    Quit,
};

inline constexpr platform::GameTime kSeekStep = 5 * platform::kNanosPerSecond;
inline constexpr platform::GameTime kSeekLongStep = 60 * platform::kNanosPerSecond;

}  // namespace vex::hosts
