// SPDX-License-Identifier: GPL-3.0-or-later
// The one pipeline from the machine's screen to the picture: as the plain reference draws
// it, redrawn only where the machine changed something.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "hosts/common/picture/picture.h"
#include "hosts/common/picture/reference_picture.h"
#include "support/machine_fixture.h"

namespace vex::hosts {
namespace {

using platform::ScreenMode;

class PictureTest : public test::MachineTest {
  protected:
    void drawScreen(ScreenMode mode) {
        machine().setScreenMode(mode);
        if (mode == ScreenMode::Text80) {
            machine().textColour(7, 1);
            machine().clearScreen();
            machine().locate(1, 78);
            machine().print("4.0", false);
            machine().locate(12, 5);
            machine().textColour(14, 4);
            machine().print("Press any key to start game", false);
            return;
        }
        if (mode == ScreenMode::Cga) machine().chooseCgaPalette(0, 0);
        if (mode == ScreenMode::Ega) machine().textColour(14, 1);
        const int colours = machine().highestColour() + 1;
        for (int i = 0; i < 40; ++i)
            machine().filledBox(i * 8, 20 + i, i * 8 + 5, 60 + 2 * i, (i * 7 + 1) % colours);
        machine().line(0, 199, 319, 150, colours - 1);
        machine().circle(160, 120, 30, 2 % colours);
        machine().locate(1, 1);
        machine().print("SCORE= 1230", false);
    }

    // The picture's own rectangle as RGB.
    static RgbImage pictureArea(const Picture& picture) {
        const PixelRect at = picture.picture();
        RgbImage area{at.width, at.height,
                      std::vector<std::uint8_t>(std::size_t(at.width) * at.height * 3)};
        for (int y = 0; y < at.height; ++y)
            for (int x = 0; x < at.width; ++x)
                area.set(x, y, picture.pixels()[(at.y + y) * picture.width() + at.x + x]);
        return area;
    }
};

TEST_F(PictureTest, LooksLikeTheReferenceOnEveryScreen) {
    struct Size {
        ScalingMode mode;
        int width, height;
    };
    // The screenshot's size, a window between, and a window smaller than the text screen.
    const Size sizes[] = {{ScalingMode::Sharp, 1280, 960},
                          {ScalingMode::Sharp, 800, 600},
                          {ScalingMode::Integer, 320, 240},
                          {ScalingMode::Integer, 400, 300}};
    for (ScreenMode mode :
         {ScreenMode::Text80, ScreenMode::Cga, ScreenMode::Ega, ScreenMode::Vga}) {
        drawScreen(mode);
        const RgbImage screen = test::referenceScreen(machine());
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " in " +
                         scalingModeName(size.mode) + " " + std::to_string(size.width));
            Picture picture;
            picture.configure(size.mode, size.width, size.height);
            picture.update(machine());
            const RgbImage got = pictureArea(picture);
            const RgbImage expected = test::referenceDisplay(screen, got.width, got.height);
            EXPECT_LE(test::worstDifference(got.rgb, expected.rgb), 2);
        }
        const RgbImage shot = screenshotImage(machine());
        ASSERT_EQ(shot.width, 1280);
        ASSERT_EQ(shot.height, 960);
        EXPECT_LE(test::worstDifference(shot.rgb, test::referenceDisplay(screen, 1280, 960).rgb),
                  2);
    }
}

TEST_F(PictureTest, RedrawsOnlyWhatTheMachineChanged) {
    drawScreen(ScreenMode::Vga);
    Picture picture;
    picture.configure(ScalingMode::Sharp, 960, 720);
    EXPECT_EQ(picture.update(machine()).rows(), (std::pair<int, int>{0, 720}));
    EXPECT_EQ(picture.update(machine()).rows(), (std::pair<int, int>{0, 0}));

    machine().plot(10, 100, 9);  // source row 100 of 200: output rows 360 to 363
    const PictureChange plotted = picture.update(machine());
    const auto [first, last] = plotted.rows();
    EXPECT_GE(first, 356);
    EXPECT_LE(last, 367);
    EXPECT_LT(first, last);
    // and of the row, only around column 30 of 960
    const PixelRect area = plotted.area;
    EXPECT_GE(area.x, 26);
    EXPECT_LE(area.x + area.width, 36);
    EXPECT_GT(area.width, 0);
    // Drawn again in the same colour: the machine counts a change, the picture shows none.
    machine().plot(10, 100, 9);
    EXPECT_EQ(picture.update(machine()).rows(), (std::pair<int, int>{0, 0}));
    Picture fresh;
    fresh.configure(ScalingMode::Sharp, 960, 720);
    fresh.update(machine());
    EXPECT_TRUE(std::equal(picture.pixels(), picture.pixels() + 960 * 720, fresh.pixels()));

    // A new background colour is a new palette: everything again.
    machine().setScreenMode(ScreenMode::Ega);
    picture.update(machine());
    machine().textColour(14, 2);
    EXPECT_EQ(picture.update(machine()).rows(), (std::pair<int, int>{0, 720}));

    // On the text screen, one row of text is a band of 16 of 400 rows.
    drawScreen(ScreenMode::Text80);
    picture.update(machine());
    machine().locate(13, 1);
    machine().print("X", false);
    const auto text = picture.update(machine()).rows();
    EXPECT_GE(text.first, 12 * 16 * 720 / 400 - 2);
    EXPECT_LE(text.second, 13 * 16 * 720 / 400 + 2);
    EXPECT_LT(text.first, text.second);
}

// The page's reader hands its pixels to the canvas as they are: in memory each is the bytes
// R, G, B, 255 of what the desktop's reader has as 0xFFRRGGBB, through every change of the
// screen, its palette and its mode, with the same changed spans; and what it keeps from read
// to read is what a fresh reader would read.
TEST_F(PictureTest, TheCanvasReaderHasTheSamePixelsInTheCanvasByteOrder) {
    ScreenReader argb, canvas{ScreenReader::Order::RgbaBytes};
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"a VGA screen", [&] { drawScreen(ScreenMode::Vga); }},
        {"a pixel plotted", [&] { machine().plot(10, 100, 9); }},
        {"an EGA screen", [&] { drawScreen(ScreenMode::Ega); }},
        {"a new background colour", [&] { machine().textColour(14, 2); }},
        {"the text screen", [&] { drawScreen(ScreenMode::Text80); }},
        {"a character printed", [&] { machine().print("X", false); }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        ASSERT_TRUE(argb.read(machine()));
        ASSERT_TRUE(canvas.read(machine()));
        const ScreenPixels& want = argb.pixels();
        const ScreenPixels& got = canvas.pixels();
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        std::vector<std::uint8_t> bytes(got.argb.size() * 4);
        std::memcpy(bytes.data(), got.argb.data(), bytes.size());
        int wrong = 0;
        for (std::size_t i = 0; i < want.argb.size(); ++i) {
            const std::uint32_t p = want.argb[i];
            const std::uint8_t* b = &bytes[i * 4];
            wrong += b[0] != ((p >> 16) & 0xFF) || b[1] != ((p >> 8) & 0xFF) ||
                     b[2] != (p & 0xFF) || b[3] != 0xFF;
        }
        EXPECT_EQ(wrong, 0);
        ScreenReader fresh{ScreenReader::Order::RgbaBytes};
        fresh.read(machine());
        EXPECT_TRUE(fresh.pixels().argb == got.argb);
        for (int y = 0; y < want.height; ++y) {
            EXPECT_EQ(canvas.changedRows()[y].first, argb.changedRows()[y].first) << y;
            EXPECT_EQ(canvas.changedRows()[y].last, argb.changedRows()[y].last) << y;
        }
    }
}

TEST_F(PictureTest, CrtLookIsDrawnOnceWhateverChanges) {
    for (ScreenMode mode : {ScreenMode::Text80, ScreenMode::Vga}) {
        SCOPED_TRACE(static_cast<int>(mode));
        drawScreen(mode);
        Picture plain, crt;
        plain.configure(ScalingMode::Sharp, 1000, 720);  // borders left and right
        crt.configure(ScalingMode::Sharp, 1000, 720);
        crt.setCrt(true);
        plain.update(machine());
        crt.update(machine());
        auto same = [](const Picture& one, const Picture& other) {
            return std::equal(one.pixels(), one.pixels() + 1000 * 720, other.pixels());
        };
        EXPECT_FALSE(same(crt, plain));
        EXPECT_EQ(crt.pixels()[360 * 1000], 0xFF000000u);  // the border stays black
        EXPECT_EQ(crt.pixels()[360 * 1000 + 999], 0xFF000000u);

        // Changed rows get the look again, and only once.
        machine().locate(10, 3);
        machine().print("CHANGED", false);
        crt.update(machine());
        Picture fresh;
        fresh.configure(ScalingMode::Sharp, 1000, 720);
        fresh.setCrt(true);
        fresh.update(machine());
        EXPECT_TRUE(same(crt, fresh));

        // Off again, the picture is the plain one.
        crt.setCrt(false);
        plain.update(machine());
        EXPECT_EQ(crt.update(machine()).rows(), (std::pair<int, int>{0, 720}));
        EXPECT_TRUE(same(crt, plain));
    }
}

}  // namespace
}  // namespace vex::hosts
