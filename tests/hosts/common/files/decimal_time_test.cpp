// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include "hosts/common/files/decimal_time.h"

namespace vex::hosts {
namespace {

std::string toChars(float value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The tone log must read the same from every build, and the browser build's library has no
// float to_chars: the shortest text must match it exactly.
TEST(FormatShortest, MatchesToChars) {
    for (float value :
         {0.0f, 1.0f, 0.5f, 2.5f, 0.1f, 1.0f / 3.0f, 18.2f, 100.0f, 1500.0f, 123456.0f, 1e7f,
          1.5e10f, 1e-5f, 0.000123f, -4.25f, 3.4028235e38f, 1.17549435e-38f}) {
        EXPECT_EQ(formatShortest(value), toChars(value)) << value;
    }
    for (float value : {INFINITY, -INFINITY, NAN})
        EXPECT_EQ(formatShortest(value), toChars(value)) << value;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        std::uint32_t word = bits(random);
        float value;
        std::memcpy(&value, &word, sizeof value);
        if (!std::isfinite(value)) continue;
        ASSERT_EQ(formatShortest(value), toChars(value)) << word;
    }
}

}  // namespace
}  // namespace vex::hosts
