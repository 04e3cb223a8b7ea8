// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vex::platform {

// Game time in nanoseconds since the machine was switched on. Integer so that runs are
// reproducible to the nanosecond and scripts can name exact moments.
using GameTime = std::int64_t;

constexpr GameTime kNanosPerSecond = 1'000'000'000;
constexpr GameTime kNanosPerMilli = 1'000'000;
constexpr GameTime kNanosPerMicro = 1'000;

// The PC system timer: 1193182 Hz / 65536 = about 18.2065 ticks a second.
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
constexpr double kTickDuration_s = 65536.0 / 1193182.0;

constexpr GameTime secondsToGameTime(double s) {
    return static_cast<GameTime>(s * static_cast<double>(kNanosPerSecond) + (s >= 0 ? 0.5 : -0.5));
}
constexpr double gameTimeToSeconds(GameTime t) {
    return static_cast<double>(t) / static_cast<double>(kNanosPerSecond);
}
constexpr GameTime ticksToGameTime(double ticks) {
    return secondsToGameTime(ticks * kTickDuration_s);
}

}  // namespace vex::platform
