// The window's CPU scaler must look like the display scaling of the screenshots, and redraw
// only what changed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hosts/common/frame_scaler.h"
#include "hosts/common/screen_image.h"

namespace vex::hosts {
namespace {

// The same size and seed give the same picture every time, which the tests rely on when they pass
// it twice. Colours jump from pixel to pixel, so a wrong source position or blend shows.
ScreenPixels pattern(int width, int height, unsigned seed) {
    ScreenPixels pixels{width, height, std::vector<std::uint32_t>(width * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps on overflow, so the large factors are well defined.
            unsigned v = (x * 2654435761u) ^ (y * 40503u) ^ seed;
            pixels.argb[y * width + x] = 0xFF000000 | ((v >> 3) & 0xFFFFFF);
        }
    return pixels;
}

// Copies the picture into the form the screenshot scaler takes, three bytes a pixel without alpha,
// so that both scalers start from the same colours.
RgbImage asRgb(const ScreenPixels& pixels) {
    RgbImage image{pixels.width, pixels.height, std::vector<std::uint8_t>(pixels.argb.size() * 3)};
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) image.set(x, y, pixels.argb[y * pixels.width + x]);
    return image;
}

TEST(FrameScaler, SharpLooksLikeTheDisplayScaling) {
    struct Case {
        int srcWidth, srcHeight, outWidth, outHeight;
    };
    // Whole and broken factors are mixed: 320 to 1280 is 4 across and 200 to 960 is 4.8 down,
    // while 320 to 1000 is 3.125.
    const Case cases[] = {{320, 200, 1280, 960}, {320, 200, 960, 720},  {320, 200, 800, 600},
                          {320, 200, 1000, 750}, {640, 400, 1280, 960}, {640, 400, 800, 600}};
    for (const Case& c : cases) {
        const ScreenPixels source = pattern(c.srcWidth, c.srcHeight, 7);
        const RgbImage expected = scaleForDisplay(asRgb(source), c.outWidth, c.outHeight);
        const std::vector<std::uint8_t> got =
            scaledRgb(source, ScalingMode::Sharp, c.outWidth, c.outHeight);
        // The loop below indexes both buffers by the size of one, so a difference has to stop the
        // test.
        ASSERT_EQ(got.size(), expected.rgb.size());
        // Keeping only the largest difference gives one message for each case, not one for each
        // byte.
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(expected.rgb[i])));
        // Weights in 256ths against exact ones: at most a step or two of rounding.
        EXPECT_LE(worst, 2) << c.srcWidth << " to " << c.outWidth << "x" << c.outHeight;
    }
}

TEST(FrameScaler, RedrawsOnlyTheRowsUnderAChange) {
    FrameScaler scaler;
    scaler.configure(ScalingMode::Sharp, 1000, 750);  // borders left and right
    ScreenPixels source = pattern(320, 200, 1);
    auto [first, last] = scaler.update(source);
    // The range is half open: first is the top row redrawn and last is one past the bottom row. An
    // unchanged picture gives the empty range 0, 0.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 750);
    EXPECT_EQ(scaler.update(source), (std::pair<int, int>{0, 0}));

    // This flips the colour of pixel (50, 100) and leaves its alpha alone.
    source.argb[100 * 320 + 50] ^= 0x00FFFFFF;
    std::tie(first, last) = scaler.update(source);
    // Row 100 of 200 lands near the middle of 750 rows, a few rows high.
    EXPECT_GT(first, 350);
    // At 750 / 200 = 3.75 output rows a line, source row 100 covers about rows 375 to 379. The
    // limits leave room for blending at its edges.
    EXPECT_LT(last, 400);
    EXPECT_LE(last - first, 6);

    // A second scaler draws the changed picture from nothing. Equal pixels prove that the partial
    // redraw left nothing stale.
    FrameScaler fresh;
    fresh.configure(ScalingMode::Sharp, 1000, 750);
    fresh.update(source);
    EXPECT_TRUE(std::equal(scaler.pixels(), scaler.pixels() + 1000 * 750, fresh.pixels()));
}

TEST(FrameScaler, ANewSizeOrScreenRedrawsEverything) {
    FrameScaler scaler;
    scaler.configure(ScalingMode::Sharp, 640, 480);
    scaler.update(pattern(320, 200, 1));
    scaler.configure(ScalingMode::Sharp, 960, 720);
    // The picture is the same as before, but what was drawn for 640x480 is of no use at the new
    // size.
    EXPECT_EQ(scaler.update(pattern(320, 200, 1)), (std::pair<int, int>{0, 720}));
    EXPECT_EQ(scaler.update(pattern(640, 400, 1)), (std::pair<int, int>{0, 720}));
}

TEST(PictureRect, EachModeFillsTheWindowItsOwnWay) {
    struct Case {
        ScalingMode mode;
        int outWidth, outHeight;
        PixelRect expected;
    };
    // For 4:3 in 1920x1080 the width is 1080 x 4 / 3 = 1440, which leaves 240 on each side.
    // Integer mode cannot use 5 x 6 there, as it needs 1200 rows, so it takes 4 x 5: 1280x1000 at
    // (320, 40).
    const Case cases[] = {
        {ScalingMode::Sharp, 1280, 960, {0, 0, 1280, 960}},
        {ScalingMode::Sharp, 1920, 1080, {240, 0, 1440, 1080}},  // pillar-boxed 4:3
        {ScalingMode::Sharp, 800, 800, {0, 100, 800, 600}},
        {ScalingMode::Stretch, 1920, 1080, {0, 0, 1920, 1080}},
        {ScalingMode::SquarePixels, 1920, 1080, {96, 0, 1728, 1080}},  // 16:10
        // Whole factors with pixels about 6/5 as tall: 5 x 6 is exact, 4 x 5 near.
        {ScalingMode::Integer, 1600, 1200, {0, 0, 1600, 1200}},
        {ScalingMode::Integer, 1920, 1080, {320, 40, 1280, 1000}},
        {ScalingMode::Integer, 330, 210, {5, 5, 320, 200}},
    };
    for (const Case& c : cases) {
        const PixelRect got = pictureRect(c.mode, 320, 200, c.outWidth, c.outHeight);
        EXPECT_EQ(got.x, c.expected.x) << scalingModeName(c.mode) << " " << c.outWidth;
        EXPECT_EQ(got.y, c.expected.y) << scalingModeName(c.mode) << " " << c.outWidth;
        EXPECT_EQ(got.width, c.expected.width) << scalingModeName(c.mode) << " " << c.outWidth;
        EXPECT_EQ(got.height, c.expected.height) << scalingModeName(c.mode) << " " << c.outWidth;
    }
}

TEST(FrameScaler, IntegerModeNeverBlends) {
    const ScreenPixels source = pattern(320, 200, 3);
    FrameScaler scaler;
    scaler.configure(ScalingMode::Integer, 1920, 1080);  // 4 across, 5 down at (320, 40)
    scaler.update(source);
    // Each source pixel is a block 4 wide and 5 high. Steps of 5 and 7 share no factor with those
    // sizes, so the samples fall on every column and row of a block, its edges included.
    for (int y = 0; y < 1000; y += 7)
        for (int x = 0; x < 1280; x += 5)
            ASSERT_EQ(scaler.pixels()[(40 + y) * 1920 + 320 + x],
                      source.argb[(y / 5) * 320 + x / 4])
                << x << "," << y;
    EXPECT_EQ(scaler.pixels()[0], 0xFF000000u);  // the border is black
}

TEST(ScalingModeNames, ReadBackAndRefuseOthers) {
    for (ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Integer, ScalingMode::Stretch,
                             ScalingMode::SquarePixels})
        EXPECT_EQ(scalingModeFromName(scalingModeName(mode)), mode);
    // Names must match exactly, capitals included.
    EXPECT_FALSE(scalingModeFromName("Sharp"));
    EXPECT_FALSE(scalingModeFromName(""));
}

}  // namespace
}  // namespace vex::hosts
