#include <gtest/gtest.h>

#include "hosts/common/crt_filter.h"

namespace vex::hosts {
namespace {

// Rows of five pixels with the picture in the middle three.
std::vector<std::uint32_t> filtered(const PixelRect& picture, int sourceLines,
                                    std::uint32_t colour) {
    CrtFilter filter;
    filter.configure(picture, sourceLines);
    std::vector<std::uint32_t> out(5 * static_cast<std::size_t>(picture.height), colour);
    for (int y = 0; y < picture.height; ++y) filter.apply(&out[y * 5], y);
    return out;
}

// Three output rows a line: the middle row at 1.25 (the gain), the outer two at 1.25 x 0.75.
// Across, the mask gives each column's own colour 1 and the other two 0.75.
TEST(CrtFilter, ScanlinesAndMaskOnASmallPicture) {
    const PixelRect picture{1, 0, 3, 6};
    struct Case {
        std::uint32_t colour;
        std::uint32_t outer[3];   // rows 0, 2, 3, 5
        std::uint32_t middle[3];  // rows 1 and 4
    };
    const Case cases[] = {
        // Outer: 128 x 0.9375 = 120, x 0.703 = 90; middle: x 1.25 = 160, x 0.9375 = 120.
        {0xFF808080, {0xFF785A5A, 0xFF5A785A, 0xFF5A5A78}, {0xFFA07878, 0xFF78A078, 0xFF7878A0}},
        // Outer: 255 x 0.9375 = 239, x 0.703 = 179; middle: 255 x 1.25 clips at 255.
        {0xFFFFFFFF, {0xFFEFB3B3, 0xFFB3EFB3, 0xFFB3B3EF}, {0xFFFFEFEF, 0xFFEFFFEF, 0xFFEFEFFF}},
        {0xFF000000, {0xFF000000, 0xFF000000, 0xFF000000}, {0xFF000000, 0xFF000000, 0xFF000000}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> out = filtered(picture, 2, c.colour);
        for (int y = 0; y < 6; ++y) {
            const bool middle = y == 1 || y == 4;
            EXPECT_EQ(out[y * 5], c.colour) << "left border, row " << y;
            EXPECT_EQ(out[y * 5 + 4], c.colour) << "right border, row " << y;
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(out[y * 5 + 1 + x], middle ? c.middle[x] : c.outer[x])
                    << std::hex << c.colour << " at " << x << "," << y;
        }
    }
}

// One and a half output rows a line cannot show a scanline: every row gets the same light.
TEST(CrtFilter, TooFewRowsALineFadeTheScanlinesOut) {
    const std::vector<std::uint32_t> out = filtered(PixelRect{1, 0, 3, 3}, 2, 0xFF808080);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(out[y * 5 + 1], 0xFFA07878u) << y;
        EXPECT_EQ(out[y * 5 + 2], 0xFF78A078u) << y;
    }
}

}  // namespace
}  // namespace vex::hosts
