// SPDX-License-Identifier: GPL-3.0-or-later
// The scaler must look like the plain reference scaling, never drop a source pixel, and
// redraw only what changed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hosts/common/picture/frame_scaler.h"
#include "hosts/common/picture/reference_picture.h"

namespace vex::hosts {
namespace {

using test::asRgb;
using test::referenceDisplay;
using test::worstDifference;

// Builds a repeatable test picture: multiplying the coordinates by large odd constants scatters
// the colours, so neighbouring pixels rarely match and a misplaced or wrongly blended one shows
// up. Unsigned arithmetic wraps, so nothing here depends on the size of x or y.
ScreenPixels pattern(int width, int height, unsigned seed) {
    ScreenPixels pixels{width, height, std::vector<std::uint32_t>(width * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned v = (x * 2654435761u) ^ (y * 40503u) ^ seed;
            // Alpha is forced to 0xFF because the scaler's output is compared with opaque pixels,
            // whole 32-bit values in some tests.
            pixels.argb[y * width + x] = 0xFF000000 | ((v >> 3) & 0xFFFFFF);
        }
    return pixels;
}

// What changed in a source: every row, or just one, in full.
std::vector<ColumnSpan> everyRow(const ScreenPixels& source) {
    // Spans are half-open, first to one past the last, so {0, width} covers the full row. There
    // must be one span for each source row.
    return std::vector<ColumnSpan>(static_cast<std::size_t>(source.height), {0, source.width});
}
std::vector<ColumnSpan> oneRow(const ScreenPixels& source, int y) {
    // The other rows keep a default span, which is empty and tells the scaler that nothing changed
    // there.
    std::vector<ColumnSpan> rows(static_cast<std::size_t>(source.height));
    rows[y] = {0, source.width};
    return rows;
}

std::vector<std::uint8_t> scaledRgb(const ScreenPixels& source, ScalingMode mode, int width,
                                    int height) {
    // A new scaler each time means that no earlier picture can influence the result. The whole
    // window is returned, borders included.
    FrameScaler scaler;
    scaler.configure(mode, width, height);
    scaler.update(source, everyRow(source));
    std::vector<std::uint8_t> rgb;
    // Unpacks each ARGB word into bytes in the order red, green, blue and drops alpha, to line up
    // with the byte layout of the reference images.
    for (int i = 0; i < width * height; ++i)
        for (int shift : {16, 8, 0})
            rgb.push_back(static_cast<std::uint8_t>(scaler.pixels()[i] >> shift));
    return rgb;
}

// Scales the same pattern with the scaler and with the reference and limits the largest difference
// of a colour byte. Each window here is 4:3, the shape Sharp gives a picture, so no borders enter
// the comparison.
TEST(FrameScaler, SharpLooksLikeTheReferenceScaling) {
    struct Case {
        int srcWidth, srcHeight, outWidth, outHeight;
    };
    // Larger and smaller than the source, the text screen's 640x400 too.
    const Case cases[] = {{320, 200, 1280, 960}, {320, 200, 960, 720},  {320, 200, 800, 600},
                          {320, 200, 1000, 750}, {640, 400, 1280, 960}, {640, 400, 800, 600},
                          {640, 400, 480, 360},  {320, 200, 240, 180},  {640, 400, 200, 150}};
    for (const Case& c : cases) {
        const ScreenPixels source = pattern(c.srcWidth, c.srcHeight, 7);
        const RgbImage expected = referenceDisplay(asRgb(source), c.outWidth, c.outHeight);
        const std::vector<std::uint8_t> got =
            scaledRgb(source, ScalingMode::Sharp, c.outWidth, c.outHeight);
        // Weights in 256ths against exact ones: at most a step or two of rounding.
        EXPECT_LE(worstDifference(got, expected.rgb), 2)
            << c.srcWidth << " to " << c.outWidth << "x" << c.outHeight;
    }
}

TEST(FrameScaler, SharpAcrossSmoothDown) {
    // Alternating one-pixel columns and rows of black and white.
    ScreenPixels checks{320, 200, std::vector<std::uint32_t>(320 * 200)};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            checks.argb[y * 320 + x] = ((x + y) % 2) != 0 ? 0xFFFFFFFF : 0xFF000000;
    // The window is exactly four times the source width, so across there is nothing to blend,
    // while 960 is not a multiple of 200 and some output rows must fall between two source rows.
    const std::vector<std::uint8_t> out = scaledRgb(checks, ScalingMode::Sharp, 1280, 960);
    ASSERT_EQ(out.size(), 1280u * 960 * 3);
    // Reads the first of a pixel's three bytes. The checks are pure black and white, so one
    // channel tells all there is to know.
    auto red = [&](int x, int y) { return out[(static_cast<std::size_t>(y) * 1280 + x) * 3]; };
    // Across, a source pixel is 4 equal output pixels, with a hard edge.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(red(x, 0), x < 4 ? 0 : 255) << x;
    // Down, 800 rows become 960: some rows blend two source rows.
    bool blended = false;
    // Column 0 alternates between 0 and 255 from one source row to the next, so a value in between
    // can only come from mixing two rows.
    for (int y = 0; y < 960; ++y) blended = blended || (red(0, y) != 0 && red(0, y) != 255);
    EXPECT_TRUE(blended);
    // The text screen's 640x400 gets the same treatment.
    const ScreenPixels text{640, 400, std::vector<std::uint32_t>(640 * 400, 0xFF404040)};
    // In a picture of one colour a blend must give that colour back, whatever the weights, as long
    // as they add up to a whole. The byte in the middle of the buffer is therefore 0x40 whichever
    // channel it belongs to.
    const std::vector<std::uint8_t> textOut = scaledRgb(text, ScalingMode::Sharp, 1280, 960);
    ASSERT_EQ(textOut.size(), 1280u * 960 * 3);
    EXPECT_EQ(textOut[textOut.size() / 2], 0x40);
}

// Smaller than the source, in every mode: one lit pixel anywhere still shows, with the light
// its share of the picture gives it, and the picture is the reference's.
TEST(FrameScaler, BelowOneTimesNoPixelIsDropped) {
    struct Case {
        ScalingMode mode;
        int srcWidth, srcHeight, outWidth, outHeight;
    };
    const Case cases[] = {{ScalingMode::Integer, 640, 400, 320, 240},
                          {ScalingMode::Integer, 640, 400, 500, 390},
                          {ScalingMode::Integer, 320, 200, 300, 200},
                          {ScalingMode::Sharp, 640, 400, 400, 300},
                          {ScalingMode::Stretch, 640, 400, 333, 177},
                          {ScalingMode::SquarePixels, 640, 400, 320, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(scalingModeName(c.mode)) + " " + std::to_string(c.outWidth) + "x" +
                     std::to_string(c.outHeight));
        FrameScaler scaler;
        scaler.configure(c.mode, c.outWidth, c.outHeight);
        ScreenPixels source{c.srcWidth, c.srcHeight,
                            std::vector<std::uint32_t>(c.srcWidth * c.srcHeight, 0xFF000000)};
        // Draws the black screen in full first. The probes below then send one changed row at a
        // time, so they test the partial redraw as well as the scaling.
        scaler.update(source, everyRow(source));
        const PixelRect picture = scaler.picture();
        // Makes sure the case really shrinks the picture; otherwise the test would pass without
        // testing what it is for.
        ASSERT_LT(picture.width, c.srcWidth);
        // Light expected from one white pixel: its 255 spread over the ratio of picture area to
        // source area. For 640x400 shown at 400x300 that is 255 x 120000 / 256000, about 119.5
        // summed over the output.
        const double share =
            255.0 * picture.width * picture.height / (double(c.srcWidth) * c.srcHeight);
        // Samples the screen in steps, since each probe costs two updates and a sum over the whole
        // window. The steps are uneven against the scale, so the probes land at different
        // positions relative to the output pixels.
        for (int y = 0; y < c.srcHeight; y += 37)
            for (int x = 0; x < c.srcWidth; x += 3) {
                source.argb[y * c.srcWidth + x] = 0xFFFFFFFF;
                scaler.update(source, oneRow(source, y));
                // Sums the blue byte of the whole window. Black borders add nothing, so only the
                // lit pixel counts, however many output pixels it is spread over.
                long light = 0;
                for (int i = 0; i < c.outWidth * c.outHeight; ++i)
                    light += scaler.pixels()[i] & 0xFF;
                // A dropped pixel would give 0 and one counted twice about double, both well
                // outside a quarter of the share. The extra 2 leaves room for rounding when the
                // share is small.
                ASSERT_NEAR(light, share, share / 4 + 2) << x << "," << y;
                // Puts the pixel back to black and tells the scaler, so that the next probe again
                // starts from a black picture.
                source.argb[y * c.srcWidth + x] = 0xFF000000;
                scaler.update(source, oneRow(source, y));
            }
        const ScreenPixels busy = pattern(c.srcWidth, c.srcHeight, 5);
        scaler.update(busy, everyRow(busy));
        // The reference is made at the size of the picture, not of the window, so the scaler's
        // pixels are read below from the picture's corner onwards.
        const RgbImage expected =
            test::referenceResample(asRgb(busy), picture.width, picture.height);
        // Keeps the largest difference over all pixels and the three channels, so a failing case
        // reports one number instead of thousands of lines.
        int worst = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t got =
                    scaler.pixels()[(picture.y + y) * c.outWidth + picture.x + x];
                const std::size_t at = (std::size_t(y) * picture.width + x) * 3;
                worst = std::max({worst, std::abs(int(got >> 16 & 0xFF) - expected.rgb[at]),
                                  std::abs(int(got >> 8 & 0xFF) - expected.rgb[at + 1]),
                                  std::abs(int(got & 0xFF) - expected.rgb[at + 2])});
            }
        EXPECT_LE(worst, 2);
    }
}

// Checks both sides of a partial redraw: the reported area must be tight around the change, and
// the pixels must still equal those of a full redraw. An area too small would leave old pixels
// behind.
TEST(FrameScaler, RedrawsOnlyTheAreaUnderAChange) {
    struct Case {
        ScalingMode mode;
        int outWidth, outHeight;
        bool crt;
    };
    // Borders left and right; whole factors, linear, smaller than the source; the CRT mask,
    // whose stripes must stay in step with the column.
    const Case cases[] = {{ScalingMode::Sharp, 1000, 750, false},
                          {ScalingMode::Sharp, 1280, 960, false},
                          {ScalingMode::Stretch, 333, 177, false},
                          {ScalingMode::Sharp, 1000, 750, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outWidth) + (c.crt ? " crt" : ""));
        FrameScaler scaler;
        scaler.configure(c.mode, c.outWidth, c.outHeight);
        scaler.setCrt(c.crt);
        ScreenPixels source = pattern(320, 200, 1);
        // The return value is the range of output rows redrawn, the last one exclusive. The first
        // update has nothing to keep, so it covers the full height.
        auto [first, last] = scaler.update(source, everyRow(source));
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, c.outHeight);
        // With empty spans only, nothing may be redrawn: the range is {0, 0} and the changed area
        // is empty.
        EXPECT_EQ(scaler.update(source, std::vector<ColumnSpan>(200)), (std::pair<int, int>{0, 0}));
        EXPECT_TRUE(scaler.changedArea().empty());

        // Pixels 50 to 52 of row 100, then 300 to 319 of row 101 as well.
        std::vector<ColumnSpan> changed(200);
        // Inverting the colour bits guarantees that each of these pixels really changes, and alpha
        // stays at 0xFF.
        for (int x = 50; x < 53; ++x) source.argb[100 * 320 + x] ^= 0x00FFFFFF;
        changed[100] = {50, 53};
        std::tie(first, last) = scaler.update(source, changed);
        const PixelRect picture = scaler.picture();
        // Output pixels for each source pixel. At 1000x750 these are 3.125 and 3.75, so the change
        // should start near x 156 and y 375 and be at most 11 wide and 5 high. The slack of 2
        // allows for output pixels that straddle the edges and for neighbours blended in.
        const double across = double(picture.width) / 320, down = double(picture.height) / 200;
        PixelRect area = scaler.changedArea();
        EXPECT_EQ(area.y, first);
        EXPECT_EQ(area.height, last - first);
        EXPECT_NEAR(area.y, picture.y + 100 * down, 2);
        EXPECT_LE(area.height, down + 2);
        EXPECT_NEAR(area.x, picture.x + 50 * across, 2);
        EXPECT_LE(area.width, 3 * across + 2);
        // The spans tell what changed since the previous update, so row 100, already drawn, is
        // cleared before row 101 is reported.
        changed[100] = {};
        for (int x = 300; x < 320; ++x) source.argb[101 * 320 + x] ^= 0x00FFFFFF;
        changed[101] = {300, 320};
        scaler.update(source, changed);
        area = scaler.changedArea();
        // The span reaches the last source column, so the area must end exactly at the picture's
        // right edge, without tolerance: a column lost to rounding there would stay stale.
        EXPECT_EQ(area.x + area.width, picture.x + picture.width);

        // Compares the picture built from several updates with one scaled in a single pass from
        // the same source. They must agree in each bit, not just closely.
        FrameScaler fresh;
        fresh.configure(c.mode, c.outWidth, c.outHeight);
        fresh.setCrt(c.crt);
        fresh.update(source, everyRow(source));
        EXPECT_TRUE(std::equal(scaler.pixels(), scaler.pixels() + c.outWidth * c.outHeight,
                               fresh.pixels()));
    }
}

// A screen like the game's: bands of identical rows (black, one colour) broken by busy rows.
ScreenPixels banded(int width, int height) {
    // Starts from the busy pattern and paints over most rows, so the rows skipped below keep their
    // noise.
    ScreenPixels pixels = pattern(width, height, 9);
    for (int y = 0; y < height; ++y) {
        if (y % 11 == 5) continue;  // left busy
        // Bands are six rows high and every third one is black. Rows 6 to 11, for example, have y
        // / 6 = 1 and get 0xFF010305, and rows 12 to 17 get 0xFF02060A, except row 16, which stays
        // busy.
        const std::uint32_t colour = (y / 6) % 3 == 0 ? 0xFF000000 : 0xFF000000 | (y / 6) * 0x10305;
        std::fill_n(&pixels.argb[y * width], width, colour);
    }
    return pixels;
}

// Rows scaled once and reused, down the picture and for a row like the one above, must give
// what scaling everything afresh gives, through changes that make rows alike and unlike.
TEST(FrameScaler, RowsAlikeAndChangedGiveWhatAFreshScaleGives) {
    struct Case {
        ScalingMode mode;
        int srcWidth, srcHeight, outWidth, outHeight;
        bool crt;
    };
    // Linear both ways (the text screen), whole factors across, smaller than the source (up
    // to seven rows a blend), the CRT look, a picture cropped by a narrow window.
    const Case cases[] = {{ScalingMode::Sharp, 640, 400, 960, 720, false},
                          {ScalingMode::Sharp, 320, 200, 960, 720, false},
                          {ScalingMode::Sharp, 640, 400, 200, 150, false},
                          {ScalingMode::Stretch, 640, 400, 90, 60, false},
                          {ScalingMode::Sharp, 320, 200, 1000, 750, true},
                          {ScalingMode::Integer, 320, 200, 900, 300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(scalingModeName(c.mode)) + " " + std::to_string(c.srcWidth) +
                     " to " + std::to_string(c.outWidth) + (c.crt ? " crt" : ""));
        // One source and one scaler live through all the steps of a case, so anything the scaler
        // remembers wrongly from an earlier step can surface in a later one.
        ScreenPixels source = banded(c.srcWidth, c.srcHeight);
        FrameScaler scaler;
        scaler.configure(c.mode, c.outWidth, c.outHeight);
        scaler.setCrt(c.crt);
        scaler.update(source, everyRow(source));
        // Captures the source by reference, so each call scales the screen as it is at that step.
        // The settings must match those of the long-lived scaler, the CRT look included.
        auto freshlyScaled = [&] {
            FrameScaler fresh;
            fresh.configure(c.mode, c.outWidth, c.outHeight);
            fresh.setCrt(c.crt);
            fresh.update(source, everyRow(source));
            return std::vector<std::uint32_t>(fresh.pixels(),
                                              fresh.pixels() + c.outWidth * c.outHeight);
        };
        unsigned seed = 1;
        for (int step = 0; step < 24; ++step) {
            // A few of the same rows each time, as a moving sprite changes them: part of one
            // made like the row above, part made black, part new.
            std::vector<ColumnSpan> changed(static_cast<std::size_t>(c.srcHeight));
            for (int n = 0; n < 3; ++n) {
                // A simple generator with a fixed start, so each run makes the same changes and a
                // failing step can be repeated. Unsigned overflow simply wraps.
                seed = seed * 1103515245u + 12345u;
                // Picks one of six rows spread over the screen: with 200 rows, 28, 56, 84 and so
                // on to 168. It is never row 0, so the row above that is copied below always
                // exists.
                const int y = (1 + static_cast<int>(seed >> 8) % 6) * (c.srcHeight / 7);
                const int first = static_cast<int>(seed >> 4) % c.srcWidth;
                // The run is 1 to 60 pixels long and is cut at the right edge, so it is never
                // empty and never leaves the row.
                const int last = std::min(c.srcWidth, first + 1 + static_cast<int>(seed % 60));
                for (int x = first; x < last; ++x) {
                    std::uint32_t& pixel = source.argb[y * c.srcWidth + x];
                    // The shift by 8 binds tighter than the OR and clears the top byte of the
                    // noise, which leaves alpha to the constant.
                    pixel = n == 0   ? source.argb[(y - 1) * c.srcWidth + x]
                            : n == 1 ? 0xFF000000
                                     : 0xFF000000 | (seed ^ (x * 2654435761u)) >> 8;
                }
                ColumnSpan& span = changed[y];
                // Two of the three runs can land in the same row, so the spans are joined instead
                // of overwritten. {10, 20} and {50, 60} become {10, 60}: it covers unchanged
                // pixels too, but loses no change.
                span = span.empty()
                           ? ColumnSpan{first, last}
                           : ColumnSpan{std::min(span.first, first), std::max(span.last, last)};
            }
            scaler.update(source, changed);
            // Checked after each step, not just at the end, since a later change could paint over
            // a wrong row and hide it.
            ASSERT_EQ(std::vector<std::uint32_t>(scaler.pixels(),
                                                 scaler.pixels() + c.outWidth * c.outHeight),
                      freshlyScaled())
                << "step " << step;
        }
        // The reference calls below take only a source and a size, so they have no counterpart for
        // the CRT look or for whole factors. The cases that remain fill their window, so window
        // size and picture size are the same.
        if (c.crt || c.mode == ScalingMode::Integer) continue;
        // And a fresh scale of such a screen is the plain one.
        const RgbImage expected =
            c.mode == ScalingMode::Sharp
                ? referenceDisplay(asRgb(source), c.outWidth, c.outHeight)
                : test::referenceResample(asRgb(source), c.outWidth, c.outHeight);
        EXPECT_LE(worstDifference(scaledRgb(source, c.mode, c.outWidth, c.outHeight), expected.rgb),
                  2);
    }
}

// A new output size or a new source size must override the caller's word that nothing changed,
// because the pixels drawn before no longer fit.
TEST(FrameScaler, ANewSizeOrScreenRedrawsEverything) {
    FrameScaler scaler;
    scaler.configure(ScalingMode::Sharp, 640, 480);
    const ScreenPixels small = pattern(320, 200, 1), large = pattern(640, 400, 1);
    // 400 empty spans, enough for the taller of the two screens.
    const std::vector<ColumnSpan> unchanged(400);
    scaler.update(small, everyRow(small));
    scaler.configure(ScalingMode::Sharp, 960, 720);
    // The spans claim no change, yet the full height comes back because the window went from
    // 640x480 to 960x720. In the next call the window stays and the source grows from 320x200 to
    // 640x400.
    EXPECT_EQ(scaler.update(small, unchanged), (std::pair<int, int>{0, 720}));
    EXPECT_EQ(scaler.update(large, unchanged), (std::pair<int, int>{0, 720}));
}

// Only the mode changes between the two updates, not the window size. The second picture leaves
// parts of the window uncovered where the first one had drawn, and those must turn black.
TEST(FrameScaler, APictureMovedInTheSameWindowLeavesBlackMargins) {
    struct Case {
        ScalingMode before, after;
        int width, height;
    };
    const Case cases[] = {
        {ScalingMode::Stretch, ScalingMode::Sharp, 1280, 720},         // bars left and right
        {ScalingMode::Stretch, ScalingMode::Sharp, 800, 900},          // bars above and below
        {ScalingMode::Sharp, ScalingMode::Integer, 1280, 720},         // a smaller picture
        {ScalingMode::Stretch, ScalingMode::SquarePixels, 1280, 720},  // 16:10 inside 16:9
    };
    const ScreenPixels source = pattern(320, 200, 5);
    for (const Case& c : cases) {
        FrameScaler scaler;
        scaler.configure(c.before, c.width, c.height);
        // Fills the first mode's picture with coloured pixels, so that any left behind can be told
        // from a black margin.
        scaler.update(source, everyRow(source));
        scaler.configure(c.after, c.width, c.height);
        scaler.update(source, everyRow(source));
        const PixelRect picture = scaler.picture();
        int stale = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Half-open bounds: the picture's own first column and row count as inside, the
                // ones just past its width and height do not. In the first case the picture is 960
                // wide, so columns 160 to 1119 are inside.
                const bool inside = x >= picture.x && x < picture.x + picture.width &&
                                    y >= picture.y && y < picture.y + picture.height;
                if (!inside && scaler.pixels()[y * c.width + x] != 0xFF000000) ++stale;
            }
        EXPECT_EQ(stale, 0) << scalingModeName(c.after) << " " << c.width << "x" << c.height;
    }
}

TEST(PictureRect, EachModeFillsTheWindowItsOwnWay) {
    struct Case {
        ScalingMode mode;
        int outWidth, outHeight;
        PixelRect expected;
    };
    // The picture is centred and the spare space halved. Sharp at 1920x1080 is 1080 x 4 / 3 = 1440
    // wide, which leaves 240 on each side. SquarePixels keeps 320:200, so 1080 x 1.6 = 1728 leaves
    // 96. Integer at 330x210 has room for a factor of one only, leaving 5 all round.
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
        // The rectangle depends only on mode, source size and window size, so it can be checked
        // without drawing anything.
        const PixelRect got = pictureRect(c.mode, 320, 200, c.outWidth, c.outHeight);
        EXPECT_EQ(got.x, c.expected.x) << scalingModeName(c.mode) << " " << c.outWidth;
        EXPECT_EQ(got.y, c.expected.y) << scalingModeName(c.mode) << " " << c.outWidth;
        EXPECT_EQ(got.width, c.expected.width) << scalingModeName(c.mode) << " " << c.outWidth;
        EXPECT_EQ(got.height, c.expected.height) << scalingModeName(c.mode) << " " << c.outWidth;
    }
}

// With whole factors each output pixel must be an exact copy of one source pixel, so the
// comparison is for equality, with no tolerance.
TEST(FrameScaler, IntegerModeNeverBlends) {
    const ScreenPixels source = pattern(320, 200, 3);
    FrameScaler scaler;
    scaler.configure(ScalingMode::Integer, 1920, 1080);  // 4 across, 5 down at (320, 40)
    scaler.update(source, everyRow(source));
    // Steps of 7 down and 5 across share no factor with the block size of 5 by 4, so the samples
    // reach each position inside a block, edges included. Output pixel (325, 47), for instance, is
    // x 5 and y 7 in the picture and must equal source pixel (1, 1).
    for (int y = 0; y < 1000; y += 7)
        for (int x = 0; x < 1280; x += 5)
            ASSERT_EQ(scaler.pixels()[(40 + y) * 1920 + 320 + x],
                      source.argb[(y / 5) * 320 + x / 4])
                << x << "," << y;
    EXPECT_EQ(scaler.pixels()[0], 0xFF000000u);  // the border is black
}

TEST(ScalingModeNames, ReadBackAndRefuseOthers) {
    // The modes are listed by hand, so a new mode has to be added here to be covered.
    for (ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Integer, ScalingMode::Stretch,
                             ScalingMode::SquarePixels})
        EXPECT_EQ(scalingModeFromName(scalingModeName(mode)), mode);
    // Names must match exactly, capitals included. A refused name gives a result that tests as
    // false, which a caller can tell apart from every real mode.
    EXPECT_FALSE(scalingModeFromName("Sharp"));
    EXPECT_FALSE(scalingModeFromName(""));
}

}  // namespace
}  // namespace vex::hosts
