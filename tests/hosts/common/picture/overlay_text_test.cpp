// SPDX-License-Identifier: GPL-3.0-or-later
// The host's boxes over the window's picture: they hide what is under them, and the picture
// around them is redrawn only where asked.
#include <gtest/gtest.h>

#include "hosts/common/picture/overlay_text.h"

namespace vex::hosts {
namespace {

constexpr std::uint32_t kInk = 0xFFFFFF55;
constexpr std::uint32_t kBox = 0xFF000000;

platform::Font solidFont() {
    return platform::Font{8, std::vector<std::uint8_t>(256 * 8, 0xFF)};
}

TEST(OverlayText, FramedOpaqueBoxAroundTheText) {
    const platform::Font font = solidFont();
    const OverlayImage image = renderOverlayText(font, "AB", 2);
    // (2 letters * 8 + 2 * 4 margin) font pixels of 2 window pixels.
    ASSERT_EQ(image.width, 48);
    ASSERT_EQ(image.height, 32);
    auto at = [&](int x, int y) { return image.argb[y * image.width + x]; };
    for (std::uint32_t pixel : image.argb) EXPECT_EQ(pixel >> 24, 0xFFu);
    // The outermost font pixel is box, the next one the frame, then box up to the text.
    EXPECT_EQ(at(0, 0), kBox);
    EXPECT_EQ(at(1, 16), kBox);
    EXPECT_EQ(at(2, 16), kInk);
    EXPECT_EQ(at(3, 16), kInk);
    EXPECT_EQ(at(4, 16), kBox);
    EXPECT_EQ(at(24, 2), kInk);
    EXPECT_EQ(at(24, 29), kInk);
    EXPECT_EQ(at(45, 16), kInk);
    EXPECT_EQ(at(46, 16), kBox);
    EXPECT_EQ(at(7, 16), kBox);
    // A solid glyph fills its cell, from 4 font pixels in.
    EXPECT_EQ(at(8, 8), kInk);
    EXPECT_EQ(at(39, 23), kInk);
    EXPECT_EQ(at(40, 23), kBox);
}

// The menu: lines ten font pixels apart, the chosen one dark on a light bar, and a point of the
// box named by the line it falls on.
TEST(OverlayText, LinesOfAMenuAndTheLineUnderAPoint) {
    // Glyphs of one dot in the top left corner, so most of each cell shows what is behind.
    platform::Font font{8, std::vector<std::uint8_t>(256 * 8, 0)};
    for (int c = 0; c < 256; ++c) font.glyphs[c * 8] = 0x80;
    const OverlayImage image = renderOverlayLines(font, {"ab", "abc", "a"}, 1, 1);
    ASSERT_EQ(image.width, 3 * 8 + 8);
    ASSERT_EQ(image.height, 3 * 10 - 2 + 8);
    auto at = [&](int x, int y) { return image.argb[y * image.width + x]; };
    EXPECT_EQ(at(4, 4), kInk);    // line 0's first dot
    EXPECT_EQ(at(5, 5), kBox);    // beside it
    EXPECT_EQ(at(4, 14), kBox);   // line 1's dot, dark on the bar
    EXPECT_EQ(at(5, 15), kInk);   // the bar
    EXPECT_EQ(at(27, 20), kInk);  // the bar runs the width of the longest line
    EXPECT_EQ(at(4, 24), kInk);   // line 2's dot
    EXPECT_EQ(at(5, 25), kBox);

    const struct {
        int y;
        int line;
    } points[] = {{0, -1}, {2, -1}, {3, 0}, {12, 0}, {13, 1}, {22, 1}, {23, 2}, {32, 2}, {33, -1}};
    for (const auto& point : points)
        EXPECT_EQ(overlayLineAt(point.y, 3, 1), point.line) << "y " << point.y;
    EXPECT_EQ(overlayLineAt(27, 3, 2), 1);
    EXPECT_EQ(overlayLineAt(4, 3, 2), -1);
}

TEST(ComposeArea, DimsCopiesAndClipsOnlyTheAskedArea) {
    constexpr int kWidth = 6, kHeight = 5;
    const std::vector<std::uint32_t> picture(kWidth * kHeight, 0xFF8040C2);
    OverlayImage box{3, 3, std::vector<std::uint32_t>(9, 0xFF112233)};
    box.argb[4] = 0x80FFFFFF;  // half see-through in the middle
    const std::uint32_t untouched = 0x12345678;

    struct Case {
        const char* what;
        bool dim;
        int boxX, boxY;
        PixelRect area;
    };
    const Case cases[] = {
        {"plain copy, box inside", false, 1, 1, {0, 0, 6, 5}},
        {"dimmed, box inside", true, 1, 1, {0, 0, 6, 5}},
        {"box over the right and bottom edges", false, 4, 3, {0, 0, 6, 5}},
        {"box over the left and top edges", false, -1, -1, {0, 0, 6, 5}},
        {"only rows 2 and 3", false, 1, 1, {0, 2, 6, 2}},
        {"only columns 2 to 4, through the box", true, 1, 1, {2, 0, 3, 5}},
        {"beyond the picture is ignored", true, 1, 1, {-3, -3, 12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> out(kWidth * kHeight, untouched);
        composeArea(picture.data(), kWidth, kHeight, c.area, c.dim, {{&box, c.boxX, c.boxY}},
                    out.data(), kWidth);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint32_t want = c.dim ? 0xFF402061 : 0xFF8040C2;
                const int bx = x - c.boxX, by = y - c.boxY;
                if (bx >= 0 && bx < 3 && by >= 0 && by < 3) {
                    // Alpha 0x80 over the picture: about halfway to white.
                    want = (bx == 1 && by == 1) ? (c.dim ? 0xFF9F8FB0 : 0xFFBF9FE0) : 0xFF112233;
                }
                if (y < c.area.y || y >= c.area.y + c.area.height || x < c.area.x ||
                    x >= c.area.x + c.area.width)
                    want = untouched;
                EXPECT_EQ(out[y * kWidth + x], want) << "at " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace vex::hosts
