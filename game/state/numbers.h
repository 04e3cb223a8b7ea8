// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>

namespace vex {

// A real taken to the nearest integer, a half going to the even neighbour.
inline long roundHalfEven(double value) {
    return std::lrint(value);
}

// The whole part of a real: rounded toward minus infinity.
inline long wholePart(double value) {
    return static_cast<long>(std::floor(value));
}

// Scores are 16-bit; one that would pass 32767 stays there.
inline std::int16_t addPoints(std::int16_t score, int points) {
    long sum = static_cast<long>(score) + points;
    if (sum > 32767) sum = 32767;
    if (sum < -32768) sum = -32768;
    return static_cast<std::int16_t>(sum);
}

}  // namespace vex
