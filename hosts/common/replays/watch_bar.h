// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>

#include "platform/game_time.h"

namespace vex::hosts {

struct WatchBarState {
    platform::GameTime now = 0;
    platform::GameTime length = 0;
    int speed = 1;
    bool paused = false;
    bool ended = false;
    int players = 1;
    std::array<int, 2> scores{};
};

// "MM:SS" of game time (whole seconds, minutes past 99 as they are).
std::string barClock(platform::GameTime time);

// The player's bar in code page 437 for the 8x8 font: what plays (a triangle, two bars for a
// pause, END), the speed, the game time over the length with a track between them, and the
// scores. It changes at most once a game second.
std::string watchBarText(const WatchBarState& state);

}  // namespace vex::hosts
