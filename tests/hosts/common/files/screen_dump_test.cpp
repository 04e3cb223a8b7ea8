// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>

#include "hosts/common/files/run_outputs.h"
#include "support/machine_fixture.h"

namespace vex::hosts {
namespace {

// A newline at the very end adds no empty line, so the counts checked below are the heading plus
// the rows.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ScreenDumpTest : public test::MachineTest {};

TEST_F(ScreenDumpTest, GraphicsDumpHoldsEveryPixelInHex) {
    machine().setScreenMode(platform::ScreenMode::Vga);
    machine().plot(0, 0, 5);
    machine().plot(319, 199, 200);
    machine().plot(10, 3, 999);  // above the highest colour: drawn in 255
    auto lines = linesOf(screenDump(machine()));
    // One heading and 200 rows. Each row has 320 pixels of two hex digits, which makes 640
    // characters.
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[0], "graphics vga background 0");
    for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 640u) << i;
    EXPECT_EQ(lines[1].substr(0, 4), "0500");
    // Characters 636 to 639 are pixels 318 and 319, and colour 200 is c8.
    EXPECT_EQ(lines[200].substr(636), "00c8");
    EXPECT_EQ(lines[4].substr(20, 2), "ff");
    EXPECT_EQ(lines[4].find_first_not_of('0'), 20u);
}

TEST_F(ScreenDumpTest, EgaBackgroundIsNamed) {
    machine().setScreenMode(platform::ScreenMode::Ega);
    machine().textColour(14, 1);
    auto lines = linesOf(screenDump(machine()));
    ASSERT_FALSE(lines.empty());
    // The 1 is the second argument of textColour above.
    EXPECT_EQ(lines[0], "graphics ega background 1");
}

TEST_F(ScreenDumpTest, TextDumpHoldsCharactersThenAttributes) {
    machine().setScreenMode(platform::ScreenMode::Text80);
    machine().textColour(14, 1);
    machine().locate(1, 1);
    machine().print(std::string("\xC9\xCD") + "AB", false);
    auto lines = linesOf(screenDump(machine()));
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "text");
    // The two frame characters take three bytes each in UTF-8, so eight bytes cover all four
    // cells. The literal is split because A and B are hex digits and would otherwise join the last
    // escape.
    EXPECT_EQ(lines[1].substr(0, 8),
              "\xE2\x95\x94\xE2\x95\x90"
              "AB");
    EXPECT_EQ(lines[26].size(), 160u);
    // Background 1 is the high digit and foreground 14 (e) the low one.
    EXPECT_EQ(lines[26].substr(0, 8), "1e1e1e1e");
}

}  // namespace
}  // namespace vex::hosts
