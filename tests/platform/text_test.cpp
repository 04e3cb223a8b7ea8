// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "support/machine_fixture.h"

namespace vex::test {
namespace {

using platform::ScreenMode;

// Reads back what was printed: in text modes from the stored characters, in graphics modes by
// comparing pixels with the font.
class TextTest : public MachineTest {
  protected:
    // Rows and columns count from 1. Nothing wraps here, so from + count - 1 must stay within the
    // row.
    std::string textRow(int row, int from, int count) {
        std::string s;
        for (int c = from; c < from + count; ++c)
            s += static_cast<char>(machine().textChar(row, c));
        return s;
    }
    // Whether the 8x8 cell at (row, column) shows `character` in `colour` on colour 0.
    bool cellShows(int row, int column, char character, int colour) {
        const auto& font = machine().graphicsFont();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The top bit is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01. The
                // cast keeps codes above 127 from turning negative where char is signed.
                bool on = font.row(static_cast<unsigned char>(character), y) & (0x80 >> x);
                int want = on ? colour : 0;
                // Cells map to pixels from 0: row 3, column 40 covers x 312 to 319 and y 16 to 23.
                if (machine().pixelAt(8 * (column - 1) + x, 8 * (row - 1) + y) != want)
                    return false;
            }
        return true;
    }
};

TEST_F(TextTest, NumberFormats) {
    // A plain number has a blank or a minus sign in front and a blank behind. The other form is
    // right-aligned in six places, but 1234567 does not fit and is printed whole, in seven.
    struct Case {
        int value;
        std::string number;  // PRINT n
        std::string using6;  // PRINT USING "######"
    } cases[] = {
        {0, " 0 ", "     0"},
        {7, " 7 ", "     7"},
        {-42, "-42 ", "   -42"},
        {1500, " 1500 ", "  1500"},
        {32767, " 32767 ", " 32767"},
        {-32768, "-32768 ", "-32768"},
        {1234567, " 1234567 ", "1234567"},
    };
    machine().setScreenMode(ScreenMode::Text80);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        machine().locate(3, 1);
        machine().printNumber(c.value, false);
        // Reads one character beyond the number, to show that nothing follows its trailing blank.
        EXPECT_EQ(textRow(3, 1, static_cast<int>(c.number.size()) + 1), c.number + " ");
        machine().locate(4, 1);
        machine().printUsing6(c.value);
        EXPECT_EQ(textRow(4, 1, static_cast<int>(c.using6.size())), c.using6);
        // Without this, the remains of one number could be read as part of the next.
        machine().clearScreen();
    }
}

TEST_F(TextTest, TextScreenAttributesUseOnlyThreeBackgroundBits) {
    machine().setScreenMode(ScreenMode::Text80);
    // Of 12, binary 1100, the low three bits leave 4, so the attribute is 4 * 16 + 14 = 0x4E.
    machine().textColour(14, 12);  // 12 shows red
    machine().locate(2, 79);
    machine().print("AB\xC9", false);  // wraps at column 80
    EXPECT_EQ(machine().textChar(2, 79), 'A');
    EXPECT_EQ(machine().textChar(2, 80), 'B');
    EXPECT_EQ(machine().textChar(3, 1), 0xC9);
    EXPECT_EQ(machine().textAttribute(2, 79), 0x4E);
    machine().textColour(7, 1);
    machine().clearScreen();  // blanks in the current colours
    EXPECT_EQ(machine().textChar(2, 79), ' ');
    // The bottom right cell shows that clearing reaches the corner: 1 * 16 + 7 = 0x17.
    EXPECT_EQ(machine().textAttribute(25, 80), 0x17);
}

TEST_F(TextTest, LineEndMovesDownAndScrollsPastTheLastRow) {
    machine().setScreenMode(ScreenMode::Text80);
    machine().locate(1, 1);
    machine().print("top", true);
    machine().print("next", false);
    EXPECT_EQ(textRow(2, 1, 4), "next");
    machine().locate(25, 5);
    machine().print("bottom", true);  // passing row 25 scrolls everything up one row
    EXPECT_EQ(textRow(1, 1, 4), "next");
    EXPECT_EQ(textRow(24, 5, 6), "bottom");
    EXPECT_EQ(textRow(25, 1, 10), std::string(10, ' '));
    // The scroll leaves the cursor at the start of row 25, so this lands in column 1.
    machine().print("x", false);
    EXPECT_EQ(machine().textChar(25, 1), 'x');
}

TEST_F(TextTest, PageCopySavesAndRestoresTheScreen) {
    machine().setScreenMode(ScreenMode::Text80);
    machine().locate(10, 10);
    machine().textColour(3, 2);
    machine().print("saved", false);
    machine().pageCopy(0, 1);
    machine().clearScreen();
    EXPECT_EQ(machine().textChar(10, 10), ' ');
    machine().pageCopy(1, 0);
    EXPECT_EQ(textRow(10, 10, 5), "saved");
    // The copy carries colours as well as characters: 2 * 16 + 3 = 0x23.
    EXPECT_EQ(machine().textAttribute(10, 10), 0x23);
}

TEST_F(TextTest, GraphicsTextPaintsWholeCellsInTheTextColour) {
    machine().setScreenMode(ScreenMode::Ega);
    // Fills the screen with 9, so an erased pixel (0) can be told from an untouched one.
    machine().filledBox(0, 0, 319, 199, 9);
    machine().textColour(14, 0);
    machine().locate(3, 40);
    machine().print("H ", false);  // "H" in the last column, the blank wraps to row 4
    EXPECT_TRUE(cellShows(3, 40, 'H', 14));
    EXPECT_TRUE(cellShows(4, 1, ' ', 0));    // blanks erase
    EXPECT_EQ(machine().pixelAt(8, 24), 9);  // the cell after is untouched
}

TEST_F(TextTest, CgaTextIsAlwaysColourThree) {
    machine().setScreenMode(ScreenMode::Cga);
    machine().textColour(1);
    machine().locate(1, 1);
    // The number prints with a leading blank, so the digit stands in column 2.
    machine().printNumber(5, false);
    EXPECT_TRUE(cellShows(1, 2, '5', 3));
    EXPECT_TRUE(cellShows(1, 1, ' ', 0));
}

TEST_F(TextTest, GraphicsTextScrollsPastRowTwentyFive) {
    machine().setScreenMode(ScreenMode::Vga);
    machine().textColour(40);
    machine().locate(25, 1);
    // Ending the line on row 25 moves the Z up one cell, 8 pixels, and leaves row 25 blank in
    // colour 0.
    machine().print("Z", true);
    EXPECT_TRUE(cellShows(24, 1, 'Z', 40));
    EXPECT_TRUE(cellShows(25, 1, ' ', 0));
}

}  // namespace
}  // namespace vex::test
