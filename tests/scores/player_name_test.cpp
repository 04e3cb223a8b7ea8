// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/player_name.h"

#include <gtest/gtest.h>

namespace vex::scores {
namespace {

// Checks checkPlayerName against a table of raw names, each paired with the form it should come
// back in. An empty expected string marks a refusal, so a row cannot ask for an accepted empty
// name. One parameterised test body serves the whole table: it branches on that marker and then
// looks at the matching alternative of the returned variant.
struct NameCase {
    const char* what;
    std::string raw;
    std::string expected;  // empty: refused
};

class PlayerNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlayerNameTest, IsNormalisedOrRefused) {
    const NameCase& c = GetParam();
    const auto result = checkPlayerName(c.raw);
    if (c.expected.empty()) {
        // ASSERT leaves the test when it fails, so the std::get below is not reached with the
        // wrong alternative.
        ASSERT_TRUE(std::holds_alternative<NameRefusal>(result)) << c.what;
        EXPECT_FALSE(std::get<NameRefusal>(result).reason.empty());
    } else {
        // The streamed message is evaluated only when the assertion fails, so
        // std::get<NameRefusal> does not throw for an accepted name.
        ASSERT_TRUE(std::holds_alternative<std::string>(result))
            << c.what << ": " << std::get<NameRefusal>(result).reason;
        EXPECT_EQ(std::get<std::string>(result), c.expected) << c.what;
    }
}

// Some literals are split because a hex escape swallows every hex digit after it: \x8B followed
// directly by b would be read as \x8Bb. The NUL case passes its length of 4, since a plain C
// string would end at the NUL and leave just "ab".
INSTANTIATE_TEST_SUITE_P(
    Names, PlayerNameTest,
    ::testing::Values(
        NameCase{"plain", "ACE", "ACE"}, NameCase{"inner space", "Mr Space", "Mr Space"},
        NameCase{"one character", "Z", "Z"},
        NameCase{"sixteen characters", "abcdefghijklmnop", "abcdefghijklmnop"},
        // e + combining acute becomes one code point, so 16 of them fit.
        NameCase{"decomposed letters are composed", "Ame\xCC\x81lie", "Am\xC3\xA9lie"},
        NameCase{"sixteen composed from thirty-two",
                 [] {
                     std::string s;
                     // Two code points a round make 32 in all, so this passes only if the length
                     // is counted after composing.
                     for (int i = 0; i < 16; ++i) s += "e\xCC\x81";
                     return s;
                 }(),
                 [] {
                     std::string s;
                     for (int i = 0; i < 16; ++i) s += "\xC3\xA9";
                     return s;
                 }()},
        NameCase{"other scripts", "\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xB1\xB1\xE7\x94\xB0"},
        NameCase{"empty", "", ""}, NameCase{"seventeen characters", "abcdefghijklmnopq", ""},
        NameCase{"long in bytes", std::string(300, 'a'), ""},
        NameCase{"control character", "ab\tc", ""}, NameCase{"NUL", std::string("ab\0c", 4), ""},
        NameCase{"escape sequence", "\x1b[31mred", ""}, NameCase{"DEL", "ab\x7f", ""},
        NameCase{"C1 control", "ab\xC2\x85", ""},
        NameCase{"zero-width space",
                 "a\xE2\x80\x8B"
                 "b",
                 ""},
        NameCase{"zero-width joiner",
                 "a\xE2\x80\x8D"
                 "b",
                 ""},
        NameCase{"right-to-left override",
                 "\xE2\x80\xAE"
                 "abc",
                 ""},
        NameCase{"byte order mark",
                 "\xEF\xBB\xBF"
                 "abc",
                 ""},
        NameCase{"Hangul filler", "a\xE3\x85\xA4", ""},
        NameCase{"variation selector", "a\xEF\xB8\x8F", ""},
        NameCase{"line separator",
                 "a\xE2\x80\xA8"
                 "b",
                 ""},
        NameCase{"no-break space",
                 "a\xC2\xA0"
                 "b",
                 ""},
        NameCase{"private use", "\xEE\x80\x80", ""},
        NameCase{"unassigned", "\xF0\xB0\x80\x80\xF3\xA0\x80\x80", ""},
        NameCase{"only a space", " ", ""}, NameCase{"leading space", " ace", ""},
        NameCase{"trailing space", "ace ", ""}, NameCase{"invalid UTF-8", "ab\xC3", ""},
        NameCase{"overlong encoding", "\xC0\xAF", ""},
        NameCase{"encoded surrogate", "\xED\xA0\x80", ""}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here, and the names must differ:
        // "zero-width space" becomes zero_width_space.
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast matters because isalnum is undefined for a negative char.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

}  // namespace
}  // namespace vex::scores
