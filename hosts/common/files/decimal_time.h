// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/game_time.h"

namespace vex::hosts {

// "12", "0.05", "3.000000001": digits with an optional fraction of up to 9 digits, read
// exactly into nanoseconds (a double would round some of them).
std::optional<platform::GameTime> parseSeconds(std::string_view text);

// The shortest text parseSeconds reads back as exactly `time` (time >= 0).
std::string formatSeconds(platform::GameTime time);

// The time in [from, to] (0 <= from <= to) whose formatSeconds text is shortest; of several,
// the latest.
platform::GameTime roundestTime(platform::GameTime from, platform::GameTime to);

// Seconds with exactly 6 decimals, rounded to the nearest microsecond.
std::string formatSeconds6(platform::GameTime time);

// The shortest text that reads back as exactly `value`, in plain or exponent form, whichever is
// shorter (std::to_chars's own choice; the browser build's library has no float to_chars).
std::string formatShortest(float value);
// The same text, worked out anew on each call. formatShortest is this, with each value's text
// kept once found (format_shortest_kept.cpp) or, on the page, not (format_shortest_page.cpp).
std::string findShortestText(float value);

// "HH:MM:SS" to seconds since midnight.
std::optional<int> parseClock(std::string_view text);
std::string formatClock(int secondsSinceMidnight);

}  // namespace vex::hosts
