// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/watch_bar.h"

#include <algorithm>
#include <cstdio>

namespace vex::hosts {

namespace {

// Formats the state of a replay as one line of text in the font's character codes. The filled and
// empty cells of the track together make kTrackCells, so its width stays the same while the clock
// runs.
constexpr int kTrackCells = 12;
constexpr char kPlaying = '\x10';  // a triangle pointing right
constexpr char kFilled = '\xDB';
constexpr char kEmpty = '\xB0';

}  // namespace

std::string barClock(platform::GameTime time) {
    // A negative time shows as 00:00, and part of a second is dropped: 125.9 s gives 02:05.
    const long long seconds = std::max<platform::GameTime>(time, 0) / platform::kNanosPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string watchBarText(const WatchBarState& state) {
    // The end wins over a pause when both hold.
    std::string text = state.ended ? "END" : state.paused ? "||" : std::string(1, kPlaying);
    text += " " + std::to_string(state.speed) + "x ";
    text += barClock(state.now) + " ";
    int filled = 0;
    if (state.length > 0) {
        // The whole seconds shown decide the track too, so it moves with the clock.
        const platform::GameTime shown =
            std::clamp<platform::GameTime>(state.now, 0, state.length) / platform::kNanosPerSecond;
        const platform::GameTime whole = state.length / platform::kNanosPerSecond;
        // At 65 s of 130 s this is 65 * 12 / 130 = 6 cells. A replay shorter than a second has
        // whole at 0 and gets a full track, which also avoids dividing by zero.
        filled = whole > 0 ? static_cast<int>(shown * kTrackCells / whole) : kTrackCells;
    }
    text += std::string(static_cast<std::size_t>(filled), kFilled);
    text += std::string(static_cast<std::size_t>(kTrackCells - filled), kEmpty);
    text += " " + barClock(state.length) + "  " + std::to_string(state.scores[0]);
    if (state.players > 1) text += " " + std::to_string(state.scores[1]);
    return text;
}

}  // namespace vex::hosts
