// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "hosts/common/picture/frame_scaler.h"

namespace vex::hosts {
namespace {

// A 3x2 screen of one colour stretched over 3x`height` pixels with the CRT look.
std::vector<std::uint32_t> withCrt(int height, std::uint32_t colour) {
    FrameScaler scaler;
    scaler.configure(ScalingMode::Stretch, 3, height);
    scaler.setCrt(true);
    const ScreenPixels screen{3, 2, std::vector<std::uint32_t>(6, colour)};
    scaler.update(screen, std::vector<ColumnSpan>(2, {0, 3}));
    return std::vector<std::uint32_t>(scaler.pixels(), scaler.pixels() + 3 * height);
}

// Three output rows a line: the middle row whole, the outer two at 0.75. Across, the mask
// raises each column's own colour to 1.25 (saturating) and keeps the other two at 0.9375.
TEST(CrtLook, ScanlinesAndMaskOnASmallPicture) {
    struct Case {
        std::uint32_t colour;
        std::uint32_t outer[3];   // rows 0, 2, 3, 5
        std::uint32_t middle[3];  // rows 1 and 4
    };
    const Case cases[] = {
        // Mask: 128 x 1.25 = 160, 128 x 0.9375 = 120; outer rows: 160 x 0.75 = 120, 90.
        {0xFF808080, {0xFF785A5A, 0xFF5A785A, 0xFF5A5A78}, {0xFFA07878, 0xFF78A078, 0xFF7878A0}},
        // Mask: 255 saturates, 255 x 0.9375 = 239; outer rows: 255 x 0.75 = 191, 239 -> 179.
        {0xFFFFFFFF, {0xFFBFB3B3, 0xFFB3BFB3, 0xFFB3B3BF}, {0xFFFFEFEF, 0xFFEFFFEF, 0xFFEFEFFF}},
        {0xFF000000, {0xFF000000, 0xFF000000, 0xFF000000}, {0xFF000000, 0xFF000000, 0xFF000000}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> out = withCrt(6, c.colour);
        for (int y = 0; y < 6; ++y) {
            const bool middle = y == 1 || y == 4;
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(out[y * 3 + x], middle ? c.middle[x] : c.outer[x])
                    << std::hex << c.colour << " at " << std::dec << x << "," << y;
        }
    }
}

// One and a half output rows a line cannot show a scanline: every row gets the same light.
TEST(CrtLook, TooFewRowsALineFadeTheScanlinesOut) {
    const std::vector<std::uint32_t> out = withCrt(3, 0xFF808080);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(out[y * 3], 0xFFA07878u) << y;
        EXPECT_EQ(out[y * 3 + 1], 0xFF78A078u) << y;
        EXPECT_EQ(out[y * 3 + 2], 0xFF7878A0u) << y;
    }
}

}  // namespace
}  // namespace vex::hosts
