// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "support/machine_fixture.h"

namespace vex::test {
namespace {

using platform::AdapterFormat;
using platform::PutAction;
using platform::ScreenMode;

struct ModeCase {
    ScreenMode mode;
    AdapterFormat format;
    int highest;
};

const ModeCase kModes[] = {
    {ScreenMode::Cga, AdapterFormat::Cga, 3},
    {ScreenMode::Ega, AdapterFormat::Ega, 15},
    {ScreenMode::Vga, AdapterFormat::Vga, 255},
};

class VideoTest : public MachineTest {
  protected:
    // A small busy picture whose colours use every bit of the mode.
    void drawPattern(int highest) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 21; ++x)
                machine().plot(40 + x, 30 + y, (x * 7 + y * 13) % (highest + 1));
    }
    std::vector<std::uint8_t> region(int x1, int y1, int x2, int y2) {
        std::vector<std::uint8_t> out;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) out.push_back(machine().pixelAt(x, y));
        return out;
    }
};

TEST_F(VideoTest, CaptureThenPutReproducesTheRectangleInEveryMode) {
    for (const auto& c : kModes) {
        SCOPED_TRACE(c.highest);
        machine().setScreenMode(c.mode);
        EXPECT_EQ(machine().currentFormat(), c.format);
        drawPattern(c.highest);
        auto before = region(40, 30, 60, 41);
        auto image = machine().capture(60, 41, 40, 30);  // corners in either order
        EXPECT_EQ(platform::spriteWidth(c.format, image), 21);
        EXPECT_EQ(platform::spriteHeight(image), 12);
        machine().filledBox(0, 0, 319, 199, 0);
        machine().putImage(100, 120, image, PutAction::Overwrite);
        EXPECT_EQ(region(100, 120, 120, 131), before);
        // Exclusive-or twice leaves the screen as it was, whatever is under it.
        machine().filledBox(0, 0, 319, 199, 1);
        auto under = region(0, 0, 30, 20);
        machine().putImage(5, 5, image, PutAction::Xor);
        EXPECT_NE(region(0, 0, 30, 20), under);
        machine().putImage(5, 5, image, PutAction::Xor);
        EXPECT_EQ(region(0, 0, 30, 20), under);
    }
}

TEST_F(VideoTest, OverwriteCopiesZerosAndXorCombines) {
    machine().setScreenMode(ScreenMode::Ega);
    auto image = platform::packSpriteImage(AdapterFormat::Ega, 2, 1, {0, 5});
    machine().filledBox(10, 10, 11, 10, 3);
    machine().putImage(10, 10, image, PutAction::Xor);
    EXPECT_EQ(machine().pixelAt(10, 10), 3);
    EXPECT_EQ(machine().pixelAt(11, 10), 3 ^ 5);
    machine().putImage(10, 10, image, PutAction::Overwrite);
    EXPECT_EQ(machine().pixelAt(10, 10), 0);
    EXPECT_EQ(machine().pixelAt(11, 10), 5);
}

// Drawing unpacks an image once and keeps the colours; a put that hangs over an edge and a put
// of an image whose words changed since it was last drawn must still match pixel by pixel.
TEST_F(VideoTest, PutsOverEveryEdgeAndOfAChangedImageDrawWhatThePixelsSay) {
    // Widths whose visible parts take every path of a row: eight at a time, four, and single.
    for (const int width : {9, 15}) {
        for (const auto& c : kModes) {
            SCOPED_TRACE(c.highest);
            SCOPED_TRACE(width);
            machine().setScreenMode(c.mode);
            std::vector<std::uint8_t> colours(static_cast<std::size_t>(width) * 5);
            for (std::size_t i = 0; i < colours.size(); ++i)
                colours[i] = static_cast<std::uint8_t>((i * 5 + 1) % (c.highest + 1));
            auto image = platform::packSpriteImage(c.format, width, 5, colours);
            const int places[][2] = {{-4, -2},  {315, 197}, {-8, 100},
                                     {160, -4}, {-20, -20}, {50, 60}};
            for (const auto& at : places) {
                for (const PutAction action : {PutAction::Xor, PutAction::Overwrite}) {
                    machine().filledBox(0, 0, 319, 199, 1);
                    machine().putImage(at[0], at[1], image, action);
                    for (int y = 0; y < 5; ++y)
                        for (int x = 0; x < width; ++x) {
                            int sx = at[0] + x, sy = at[1] + y;
                            if (sx < 0 || sy < 0 || sx > 319 || sy > 199) continue;
                            const int pixel = platform::spritePixel(c.format, image, x, y);
                            ASSERT_EQ(machine().pixelAt(sx, sy),
                                      action == PutAction::Xor ? 1 ^ pixel : pixel)
                                << sx << "," << sy;
                        }
                }
            }
            // The same image, drawn above, with new words, as an image built up in place would be.
            image.words[2] ^= 0xFFFF;
            machine().putImage(50, 60, image, PutAction::Overwrite);
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(machine().pixelAt(50 + x, 60),
                          platform::spritePixel(c.format, image, x, 0));
        }
    }
}

TEST_F(VideoTest, PackedWordsOfKnownImages) {
    // 14 pixels of CGA colours 1,2,3,0 repeated: 4 bytes a row, leftmost pixel in the top bits.
    std::vector<std::uint8_t> row = {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 3, 1};
    auto cga = platform::packSpriteImage(AdapterFormat::Cga, 14, 1, row);
    EXPECT_EQ(cga.words, (std::vector<std::uint16_t>{28, 1, 0x6C6C, 0xD06C}));

    // EGA: plane rows 0..3 of ceil(3/8) = 1 byte each.
    auto ega = platform::packSpriteImage(AdapterFormat::Ega, 3, 1, {1, 2, 15});
    EXPECT_EQ(ega.words, (std::vector<std::uint16_t>{3, 1, 0x60A0, 0x2020}));

    // VGA: a byte a pixel; an odd count fills the low byte of a last word.
    auto vga = platform::packSpriteImage(AdapterFormat::Vga, 3, 1, {0x11, 0x22, 0x33});
    EXPECT_EQ(vga.words, (std::vector<std::uint16_t>{24, 1, 0x2211, 0x0033}));

    // A CGA capture of a two-row, 3-pixel rectangle pads each row to a byte.
    machine().setScreenMode(ScreenMode::Cga);
    machine().plot(0, 0, 3);
    machine().plot(2, 1, 2);
    EXPECT_EQ(machine().capture(0, 0, 2, 1).words, (std::vector<std::uint16_t>{6, 2, 0x08C0}));
}

TEST_F(VideoTest, ColoursAboveTheHighestAreDrawnInTheHighest) {
    for (const auto& c : kModes) {
        SCOPED_TRACE(c.highest);
        machine().setScreenMode(c.mode);
        EXPECT_EQ(machine().highestColour(), c.highest);
        machine().plot(1, 1, 999);
        machine().line(0, 5, 3, 5, c.highest + 1);
        machine().filledBox(0, 8, 1, 9, 4000);
        machine().circle(50, 50, 5, 300);
        EXPECT_EQ(machine().pixelAt(1, 1), c.highest);
        EXPECT_EQ(machine().pixelAt(3, 5), c.highest);
        EXPECT_EQ(machine().pixelAt(1, 9), c.highest);
        EXPECT_EQ(machine().pixelAt(55, 50), c.highest);
    }
}

TEST_F(VideoTest, LinesIncludeEndPointsAndContinueFromTheLastPoint) {
    machine().setScreenMode(ScreenMode::Vga);
    machine().line(10, 10, 13, 10, 7);
    for (int x = 10; x <= 13; ++x) EXPECT_EQ(machine().pixelAt(x, 10), 7) << x;
    EXPECT_EQ(machine().pixelAt(14, 10), 0);
    EXPECT_EQ(machine().pixelAt(9, 10), 0);
    machine().lineTo(13, 13, 8);  // from (13,10)
    for (int y = 11; y <= 13; ++y) EXPECT_EQ(machine().pixelAt(13, y), 8) << y;
    machine().lineTo(10, 16, 9);  // 45 degrees down-left from (13,13)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(machine().pixelAt(13 - i, 13 + i), 9) << i;
}

TEST_F(VideoTest, BoxesIncludeCornersAndOffScreenIsClippedAndReadsZero) {
    machine().setScreenMode(ScreenMode::Ega);
    machine().filledBox(5, 6, 2, 3, 4);  // corners in either order
    EXPECT_EQ(machine().pixelAt(2, 3), 4);
    EXPECT_EQ(machine().pixelAt(5, 6), 4);
    EXPECT_EQ(machine().pixelAt(6, 6), 0);
    EXPECT_EQ(machine().pixelAt(5, 7), 0);
    machine().filledBox(310, 190, 400, 300, 9);
    EXPECT_EQ(machine().pixelAt(319, 199), 9);
    machine().plot(-1, 5, 9);
    machine().plot(320, 5, 9);
    EXPECT_EQ(machine().readPixel(-1, 5), 0);
    EXPECT_EQ(machine().readPixel(320, 5), 0);
    EXPECT_EQ(machine().readPixel(0, 200), 0);
    EXPECT_EQ(machine().readPixel(319, 199), 9);
    // A capture running off the screen holds zeros there.
    auto image = machine().capture(318, 198, 321, 199);
    EXPECT_EQ(platform::spritePixel(AdapterFormat::Ega, image, 1, 1), 9);
    EXPECT_EQ(platform::spritePixel(AdapterFormat::Ega, image, 2, 1), 0);
}

TEST_F(VideoTest, CircleIsRoundAndSymmetric) {
    machine().setScreenMode(ScreenMode::Vga);
    machine().circle(100, 100, 10, 5);
    for (auto [dx, dy] : {std::pair{10, 0}, {-10, 0}, {0, 10}, {0, -10}})
        EXPECT_EQ(machine().pixelAt(100 + dx, 100 + dy), 5);
    EXPECT_EQ(machine().pixelAt(100, 100), 0);
    int lit = 0;
    for (int y = 85; y <= 115; ++y)
        for (int x = 85; x <= 115; ++x)
            if (machine().pixelAt(x, y)) {
                ++lit;
                EXPECT_EQ(machine().pixelAt(200 - x, y), 5);
                EXPECT_EQ(machine().pixelAt(y, x), 5);  // mirrored in the diagonal
                int r2 = (x - 100) * (x - 100) + (y - 100) * (y - 100);
                EXPECT_GE(r2, 81);
                EXPECT_LE(r2, 121);
            }
    EXPECT_GT(lit, 50);
}

TEST_F(VideoTest, PalettesOfTheModes) {
    machine().setScreenMode(ScreenMode::Cga);
    auto cga = machine().displayPalette();
    EXPECT_EQ(cga[0], 0x000000u);
    EXPECT_EQ(cga[1], 0x00AA00u);  // green
    EXPECT_EQ(cga[2], 0xAA0000u);  // red
    EXPECT_EQ(cga[3], 0xAA5500u);  // brown
    machine().textColour(1);       // on CGA the number is the background
    EXPECT_EQ(machine().displayPalette()[0], 0x0000AAu);

    machine().setScreenMode(ScreenMode::Ega);
    EXPECT_EQ(machine().displayPalette()[0], 0x000000u);
    machine().textColour(15, 4);
    EXPECT_EQ(machine().displayPalette()[0], 0xAA0000u);
    EXPECT_EQ(machine().displayPalette()[14], 0xFFFF55u);

    machine().setScreenMode(ScreenMode::Vga);
    auto vga = machine().displayPalette();
    EXPECT_EQ(vga[6], 0xAA5500u);
    EXPECT_EQ(vga[16], 0x000000u);
    EXPECT_EQ(vga[31], 0xFFFFFFu);
    EXPECT_EQ(vga[32], 0x0000FFu);   // first hue: blue
    EXPECT_EQ(vga[40], 0xFF0000u);   // red, a third of the way round
    EXPECT_EQ(vga[44], 0xFFFF00u);   // yellow
    EXPECT_EQ(vga[48], 0x00FF00u);   // green
    EXPECT_EQ(vga[104], 0x000071u);  // medium intensity blue
    EXPECT_EQ(vga[176], 0x000041u);  // low intensity blue
    EXPECT_EQ(vga[248], 0x000000u);
}

}  // namespace
}  // namespace vex::test
