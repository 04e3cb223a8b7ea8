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
using platform::SpriteImage;

using ImageField = SpriteImage SpriteSet::*;

// Checks the stored sprites of the three adapters and the size limits of all the images in
// gs.images. The tables refer to an image by a pointer to its SpriteSet member, so one row can be
// applied to whichever set is loaded at the time. Each test goes through adapters 0 to 2, resets
// gs, loads the images and reads them back through the platform's sprite functions. The format
// used for reading has to belong to the adapter whose set was loaded, which is what formatFor()
// provides; it treats any number other than 0 and 1 as VGA.
AdapterFormat formatFor(int adapter) {
    return adapter == 0   ? AdapterFormat::Cga
           : adapter == 1 ? AdapterFormat::Ega
                          : AdapterFormat::Vga;
}

class SpriteSetTest : public MachineTest {};

// Pixels chosen where the three sets differ: holes against eyes, shifted rows, other colours.
TEST_F(SpriteSetTest, StoredPixelsPerAdapter) {
    struct Case {
        const char* image;
        ImageField field;
        int x, y;
        // The colour expected at x, y in each set, with 0 for background.
        int cga, ega, vga;
    };
    // Two rows together can show a shift: in alien30B the pixel at 5,0 is lit on EGA and VGA but
    // not on CGA, while the one at 8,0 is lit on CGA alone.
    const Case cases[] = {
        {"alien10A eye", &SpriteSet::alien10A, 3, 3, 0, 0, 55},
        {"alien10A foot", &SpriteSet::alien10A, 1, 7, 1, 2, 31},
        {"alien10B foot", &SpriteSet::alien10B, 3, 7, 1, 2, 31},
        {"alien20A hat", &SpriteSet::alien20A, 9, 0, 0, 14, 0},
        {"alien20B wide row", &SpriteSet::alien20B, 0, 4, 0, 14, 47},
        {"alien20B centre", &SpriteSet::alien20B, 6, 5, 1, 14, 6},
        {"alien30A eye", &SpriteSet::alien30A, 4, 4, 0, 0, 11},
        {"alien30B shifted top", &SpriteSet::alien30B, 5, 0, 0, 9, 35},
        {"alien30B right of top", &SpriteSet::alien30B, 8, 0, 1, 0, 0},
        {"base turret", &SpriteSet::baseImage, 6, 2, 2, 14, 54},
        {"base body", &SpriteSet::baseImage, 3, 5, 2, 7, 38},
        {"shield notch", &SpriteSet::shieldImage, 5, 14, 0, 0, 0},
        {"shield arch", &SpriteSet::shieldImage, 5, 13, 2, 4, 0},
        {"shield corner", &SpriteSet::shieldImage, 2, 0, 0, 0, 20},
        {"ship window", &SpriteSet::mysteryShipImage, 4, 4, 0, 15, 66},
        {"ship lower row", &SpriteSet::mysteryShipImage, 8, 7, 2, 14, 48},
        {"ship gap", &SpriteSet::mysteryShipImage, 6, 7, 0, 0, 0},
        {"ship bottom", &SpriteSet::mysteryShipImage, 3, 8, 2, 14, 31},
    };
    for (int adapter = 0; adapter <= 2; ++adapter) {
        // Starting from an empty state means that an image missing from this set cannot be covered
        // by the one loaded for the adapter before.
        gs = GameState{};
        loadSpriteSet(adapter);
        for (const Case& c : cases) {
            const int expected = adapter == 0 ? c.cga : adapter == 1 ? c.ega : c.vga;
            // The member pointer is applied to gs.images only here, so it stays usable although gs
            // has been replaced since the table was written.
            EXPECT_EQ(platform::spritePixel(formatFor(adapter), gs.images.*c.field, c.x, c.y),
                      expected)
                << c.image << " on adapter " << adapter;
        }
    }
}

TEST_F(SpriteSetTest, SizesAndCapacities) {
    struct Case {
        const char* image;
        ImageField field;
        int widths[3];
        int heights[3];
        // An upper limit in words, not the exact size; the same limit holds for all three
        // adapters.
        std::size_t capacity_words;
    };
    // Only two images change size between adapters: the shield is 17, 17 and 16 wide, and the
    // mystery ship is 10, 9 and 9 high. Code that places or erases them cannot assume one size for
    // all.
    const Case cases[] = {
        {"alien10A", &SpriteSet::alien10A, {14, 14, 14}, {8, 8, 8}, 61},
        {"alien10B", &SpriteSet::alien10B, {14, 14, 14}, {8, 8, 8}, 61},
        {"alien20A", &SpriteSet::alien20A, {14, 14, 14}, {8, 8, 8}, 61},
        {"alien20B", &SpriteSet::alien20B, {14, 14, 14}, {8, 8, 8}, 61},
        {"alien30A", &SpriteSet::alien30A, {14, 14, 14}, {8, 8, 8}, 61},
        {"alien30B", &SpriteSet::alien30B, {14, 14, 14}, {8, 8, 8}, 61},
        {"baseImage", &SpriteSet::baseImage, {14, 14, 14}, {9, 9, 9}, 136},
        {"shieldImage", &SpriteSet::shieldImage, {17, 17, 16}, {15, 15, 15}, 181},
        {"mysteryShipImage", &SpriteSet::mysteryShipImage, {18, 18, 18}, {10, 9, 9}, 141},
        {"flippedLetterImage", &SpriteSet::flippedLetterImage, {7, 7, 7}, {7, 7, 7}, 31},
    };
    for (int adapter = 0; adapter <= 2; ++adapter) {
        gs = GameState{};
        loadSpriteSet(adapter);
        for (const Case& c : cases) {
            const SpriteImage& image = gs.images.*c.field;
            EXPECT_EQ(platform::spriteWidth(formatFor(adapter), image), c.widths[adapter])
                << c.image << " on adapter " << adapter;
            EXPECT_EQ(platform::spriteHeight(image), c.heights[adapter])
                << c.image << " on adapter " << adapter;
            EXPECT_LE(image.words.size(), c.capacity_words) << c.image << " on adapter " << adapter;
        }
    }
}

// These images are checked after the whole hardware profile has run, where the tests above call
// loadSpriteSet() alone.
TEST_F(SpriteSetTest, BuiltImagesFitTheirCapacities) {
    struct Case {
        const char* image;
        ImageField field;
        std::size_t capacity_words;
    };
    const Case cases[] = {
        {"alienEraseBlock", &SpriteSet::alienEraseBlock, 61},
        {"missileImage", &SpriteSet::missileImage, 31},
        {"bombImage", &SpriteSet::bombImage, 31},
        {"alienExplosionImage", &SpriteSet::alienExplosionImage, 101},
        {"shotBurstImage", &SpriteSet::shotBurstImage, 101},
    };
    for (int adapter = 0; adapter <= 2; ++adapter) {
        gs = GameState{};
        gs.adapterChoice = static_cast<i16>(adapter);
        gs.speedLetter = "f";
        gs.keyboardHandlerCode = kKeyboardHandlerWords;
        applyHardwareProfile();
        for (const Case& c : cases) {
            // An image that was never built has no words and would pass the limit below, so it is
            // ruled out first.
            EXPECT_FALSE((gs.images.*c.field).empty()) << c.image;
            EXPECT_LE((gs.images.*c.field).words.size(), c.capacity_words)
                << c.image << " on adapter " << adapter;
        }
    }
}

// The attract screen's falling letter: the title's last letter, standing on its head.
TEST_F(SpriteSetTest, FlippedLetterIsTheFontGlyphUpsideDown) {
    const platform::Font& font = machine().graphicsFont();
    for (int adapter = 0; adapter <= 2; ++adapter) {
        gs = GameState{};
        loadSpriteSet(adapter);
        // The letter is 3 on CGA and 14 on both other adapters.
        const int colour = adapter == 0 ? 3 : 14;
        int lit = 0;
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Image row y is compared with font row 6 - y, so the top row 0 must match font
                // row 6. The highest bit is the leftmost pixel: x = 0 tests 0x80 and x = 6 tests
                // 0x02. The font's row 7 and its lowest bit are left out, as the image is only 7
                // by 7.
                const bool on = (font.row('N', 6 - y) & (0x80 >> x)) != 0;
                lit += on;
                EXPECT_EQ(
                    platform::spritePixel(formatFor(adapter), gs.images.flippedLetterImage, x, y),
                    on ? colour : 0)
                    << x << "," << y << " on adapter " << adapter;
            }
        }
        // With a blank glyph every comparison above would hold for an empty image too.
        EXPECT_GT(lit, 10) << "the font's N should have some pixels";
        // Upside down, not as printed: the glyph is not symmetric top to bottom.
        bool differsFromUpright = false;
        // If the glyph read the same from top and bottom, an image that was never flipped would
        // pass as well, so at least one pair of rows has to differ.
        for (int y = 0; y < 7; ++y) differsFromUpright |= font.row('N', y) != font.row('N', 6 - y);
        EXPECT_TRUE(differsFromUpright);
    }
}

}  // namespace
}  // namespace vex::test
