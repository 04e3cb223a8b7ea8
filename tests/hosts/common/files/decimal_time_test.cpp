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
    // Twice over: the second pass reads the texts kept from the first, many of which share a
    // place in the table with others.
    for (int pass = 0; pass < 2; ++pass) {
        std::mt19937 random(7);
        std::uniform_int_distribution<std::uint32_t> bits;
        for (int i = 0; i < 20000; ++i) {
            std::uint32_t word = bits(random);
            float value;
            std::memcpy(&value, &word, sizeof value);
            if (!std::isfinite(value)) continue;
            ASSERT_EQ(formatShortest(value), toChars(value)) << word << " pass " << pass;
        }
    }
}

TEST(FormatSeconds6, RoundsToTheNearestMicrosecondWithSixDecimals) {
    const struct {
        platform::GameTime time;
        const char* text;
    } cases[] = {
        {0, "0.000000"},
        {499, "0.000000"},
        {500, "0.000001"},
        {1'000'000'000, "1.000000"},
        {1'999'999'500, "2.000000"},
        {10'174'457'123, "10.174457"},
        {1800'000'093'246, "1800.000093"},
        {43'200'000'000'000, "43200.000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatSeconds6(c.time), c.text) << c.time;
}

// The shortest time of a range, and the latest of the shortest: whole seconds beat any
// fraction, a bound counts, and a range of one time is that time.
TEST(RoundestTime, IsTheShortestTextInTheRange) {
    struct Case {
        const char* from;
        const char* to;
        const char* roundest;
    };
    for (const Case& c : {
             Case{"11.123", "11.123000417", "11.123"},
             Case{"5.001", "5.0033", "5.003"},
             Case{"9.98", "10.02", "10"},
             Case{"10", "10", "10"},
             Case{"0", "0.000000999", "0"},
             Case{"1.23456789", "1.23456789", "1.23456789"},
             Case{"2.000000001", "2.099999999", "2.09"},
             Case{"2.000000001", "2.000000002", "2.000000002"},
             Case{"0.4", "7.2", "7"},
         }) {
        EXPECT_EQ(formatSeconds(roundestTime(*parseSeconds(c.from), *parseSeconds(c.to))),
                  c.roundest)
            << c.from << " to " << c.to;
    }
}

}  // namespace
}  // namespace vex::hosts
