// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "game/graphics/graphics.h"
#include "game/input/input.h"
#include "game/state/game_state.h"
#include "support/machine_fixture.h"

namespace vex::test {
namespace {

using platform::AdapterFormat;
using platform::PutAction;
using platform::ScreenMode;

// Checks the small images that exist once the hardware profile has been applied, on each of the
// three adapters. A row of kAdapters gives the adapter number, its pixel format and the colours
// expected there, and the parameterised fixture runs every test once per row. The images are
// judged by what they put on the screen: applyProfile() comes first, then an image is drawn and
// its pixels are read back.
struct AdapterCase {
    int adapter;
    AdapterFormat format;
    int missile, bomb, explosion, shotBurst;
};

const AdapterCase kAdapters[] = {
    {0, AdapterFormat::Cga, 3, 1, 1, 2},
    {1, AdapterFormat::Ega, 11, 5, 15, 12},
    {2, AdapterFormat::Vga, 68, 40, 65, 12},
};

class ShapeImagesTest : public MachineTest, public ::testing::WithParamInterface<AdapterCase> {
  protected:
    // Has to run before gs.images is used. The speed is the same for all adapters here, so only
    // the adapter varies between runs.
    void applyProfile() {
        gs.adapterChoice = static_cast<i16>(GetParam().adapter);
        gs.speedLetter = "m";
        gs.keyboardHandlerCode = kKeyboardHandlerWords;
        applyHardwareProfile();
    }

    // Puts the image on the cleared screen and compares what shows with the picture, in
    // which `letter` stands for `colour` and a dot for the background.
    void expectPicture(const platform::SpriteImage& image, const std::vector<std::string>& rows,
                       char letter, int colour) {
        // The width comes from the first row, so a picture needs at least one row and all its rows
        // must be equally long.
        const int width = static_cast<int>(rows[0].size());
        const int height = static_cast<int>(rows.size());
        // A wrong size leaves only this helper, which keeps the loops below from comparing
        // mismatched pictures while the caller goes on to its next image.
        ASSERT_EQ(platform::spriteWidth(GetParam().format, image), width);
        ASSERT_EQ(platform::spriteHeight(image), height);
        pc().clearScreen();
        constexpr int kX = 100, kY = 60;
        // On a cleared screen XOR shows the image's own colours unchanged, because anything
        // combined with 0 stays as it is.
        pc().putImage(kX, kY, image, PutAction::Xor);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Any character other than the letter counts as background.
                const int expected = rows[y][x] == letter ? colour : 0;
                EXPECT_EQ(machine().pixelAt(kX + x, kY + y), expected) << "pixel " << x << "," << y;
            }
        }
    }
};

TEST_P(ShapeImagesTest, BuiltShapesMatchTheirPictures) {
    applyProfile();
    const AdapterCase& c = GetParam();
    const auto& img = gs.images;
    expectPicture(img.missileImage, {"m", "m", "m", "m"}, 'm', c.missile);
    expectPicture(img.bombImage, {"b.", ".b", "b.", ".b", "b."}, 'b', c.bomb);
    expectPicture(
        img.alienExplosionImage,
        {"....e....e....", "..e..e..e..e..", "...e......e...", "....e....e....", "eee........eee",
         "....e....e....", "...e......e...", "..e..e..e..e..", "....e....e...."},
        'e', c.explosion);
    expectPicture(img.shotBurstImage,
                  {"....s....", "s.......s", ".........", "..sssss..", ".sssssss.", ".sssssss.",
                   "..sssss..", ".........", "s.......s", "....s...."},
                  's', c.shotBurst);
    // The dash occurs nowhere in the rows, so all 14 by 8 pixels are expected to be 0.
    expectPicture(img.alienEraseBlock, std::vector<std::string>(8, ".............."), '-', 0);
}

TEST_P(ShapeImagesTest, BuildingLeavesTheScreenEmpty) {
    applyProfile();
    int lit = 0;
    for (int y = 0; y < platform::Machine::kScreenHeight; ++y) {
        // Adds 1 for each pixel that is not background, so a failure reports how many were left
        // behind.
        for (int x = 0; x < platform::Machine::kScreenWidth; ++x)
            lit += machine().pixelAt(x, y) != 0;
    }
    EXPECT_EQ(lit, 0);
}

TEST_P(ShapeImagesTest, EraseBlockBlanksExactlyOneAlienCell) {
    applyProfile();
    // The ground must be a colour other than 0 and reach past the cell on all sides, or neither
    // the blanking nor an overrun would show.
    pc().filledBox(40, 40, 80, 70, 1);
    // Overwrite is what makes the block erase: its pixels are all 0, and with XOR they would leave
    // the ground as it was.
    pc().putImage(50, 50, gs.images.alienEraseBlock, PutAction::Overwrite);
    for (int y = 45; y <= 65; ++y) {
        for (int x = 45; x <= 70; ++x) {
            // The cell spans x 50 to 63 and y 50 to 57. The loops reach at least five pixels
            // beyond it each way, so a block one pixel too large fails as well.
            const bool inCell = x >= 50 && x < 64 && y >= 50 && y < 58;
            EXPECT_EQ(machine().pixelAt(x, y), inCell ? 0 : 1) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, ShapeImagesTest, ::testing::ValuesIn(kAdapters),
                         [](const auto& info) {
                             // Names the runs after the adapter, where the default would be a bare
                             // index.
                             return std::string(info.param.adapter == 0   ? "Cga"
                                                : info.param.adapter == 1 ? "Ega"
                                                                          : "Vga");
                         });

}  // namespace
}  // namespace vex::test
