// SPDX-License-Identifier: GPL-3.0-or-later
// The manual page against the README: the same keys, and the version the build was given.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "hosts/common/prefs/options.h"
#include "hosts/common/prefs/version.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

// The text of a section: from its heading to the next heading of its level.
std::string section(const std::string& text, const std::string& heading, const std::string& next) {
    const std::size_t from = text.find(heading);
    if (from == std::string::npos) return "";
    return text.substr(from, text.find(next, from + heading.size()) - from);
}

// roff's escapes for a minus and a hyphen read as the characters they print.
std::string plain(std::string roff) {
    return std::regex_replace(roff, std::regex("\\\\-"), "-");
}

TEST(ManualPage, CarriesTheBuildsVersion) {
    const std::string man = manPageText();
    EXPECT_EQ(man.rfind(std::string(".TH VEXARON 6 \"\" \"vexaron ") + kVersion + "\"", 0), 0u)
        << man.substr(0, man.find('\n'));
}

// Every key the README's table of keys names is explained in the page's KEYS section too.
TEST(ManualPage, KeysSayWhatTheReadmeSays) {
    const std::string readme =
        section(test::readFile(std::string(VEX_SOURCE_DIR) + "/README.md"), "\n## Keys", "\n## ");
    ASSERT_FALSE(readme.empty()) << "no Keys section in the README";
    const std::string keys = plain(section(manPageText(), ".SH KEYS", "\n.SH "));
    ASSERT_FALSE(keys.empty()) << "no KEYS section in the manual page";
    const char* const names[] = {"S",
                                 "Esc",
                                 "Enter",
                                 "Up and Down",
                                 "1 or 2",
                                 "B",
                                 "Left and Right",
                                 "keypad 4 and 6",
                                 "Space",
                                 "Q",
                                 "P or Pause",
                                 "F12",
                                 "F9",
                                 "F10",
                                 "Alt+Enter",
                                 "Ctrl+C",
                                 "D-pad",
                                 "left stick",
                                 "A",
                                 "Back",
                                 "Start",
                                 "F1",
                                 "Guide"};
    for (const std::string name : names) {
        const std::regex word("(^|[^A-Za-z0-9+])" +
                              std::regex_replace(name, std::regex("\\+"), "\\+") +
                              "($|[^A-Za-z0-9+])");
        // A key the README does not name is not asked for.
        if (!std::regex_search(readme, word)) continue;
        EXPECT_TRUE(std::regex_search(keys, word)) << name << " is in the README, not the page";
    }
    for (const char* screen : {"Title screen", "Hardware menu", "Attract screen", "Playing"})
        EXPECT_NE(keys.find(screen), std::string::npos) << screen;
}

// The page leads on and says what the game does that a reader would not guess: the first-run
// menu comes back after Esc, here and in the README alike.
TEST(ManualPage, SaysWhereToReadOnAndWhatSurprises) {
    const std::string man = manPageText();
    for (const char* heading : {".SH BUGS\n", ".SH SEE ALSO\n"})
        EXPECT_NE(man.find(heading), std::string::npos) << heading;
    EXPECT_NE(plain(section(man, ".SH SEE ALSO", "\n.SH ")).find("xdg-user-dirs-update"),
              std::string::npos);
    const std::string menu =
        section(plain(section(man, ".SH KEYS", "\n.SH ")), "Hardware menu", ".TP");
    EXPECT_NE(menu.find("opens again after Esc"), std::string::npos) << menu;
    // A default key a binding leaves out does nothing any more, and the page says so.
    EXPECT_NE(plain(man).find("Space no longer does"), std::string::npos);
    const std::string readme = test::readFile(std::string(VEX_SOURCE_DIR) + "/README.md");
    EXPECT_NE(readme.find("opens again after Esc"), std::string::npos);
}

}  // namespace
}  // namespace vex::hosts
