// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/graphics/graphics.h"
#include "game/graphics/sprite_designs.h"
#include "game/state/game_state.h"
#include "report/report.h"

namespace vex {

namespace {

// Turns the text designs into images in one adapter's pixel format and stores them in gs.images.
// loadSpriteSet calls packDesign for each design, which picks the rows for the adapter, decodes
// them character by character with decodePixel and packs the colours. flippedLetter makes the last
// image from the graphics font and gs.titleText instead. Throughout, adapter 0 is CGA, 1 is EGA
// and any other number is treated as VGA.
platform::AdapterFormat formatOf(int adapter) {
    if (adapter == 0) return platform::AdapterFormat::Cga;
    if (adapter == 1) return platform::AdapterFormat::Ega;
    return platform::AdapterFormat::Vga;
}

// A dot is colour 0 on every adapter. CGA and EGA use one hexadecimal digit, lower case only, so
// 'c' is 12. VGA colours can need more than one digit, so each design brings its own table of
// letters, where the first match counts.
std::uint8_t decodePixel(char c, int adapter, const SpriteDesign& design) {
    if (c == '.') return 0;
    if (adapter == 0 || adapter == 1) {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    } else {
        for (const LetterColour& lc : design.vgaLetters) {
            if (lc.letter == c) return lc.colour;
        }
    }
    // A typing error in a design must not pass unnoticed as some colour.
    reportProblem(std::string("internal error: bad sprite pixel '") + c + "'");
    std::abort();
}

// The title's last letter, upside down: glyph row 6 becomes image row 0; the blank bottom
// row and right column of the glyph are left out.
platform::SpriteImage flippedLetter(int adapter) {
    constexpr int kSize = 7;
    const int colour = adapter == 0 ? 3 : 14;
    const platform::Font& font = pc().graphicsFont();
    // Calling back() on an empty string is undefined, hence the fixed letter for that case.
    const unsigned char letter =
        gs.titleText.empty() ? 'N' : static_cast<unsigned char>(gs.titleText.back());
    std::vector<std::uint8_t> colours(kSize * kSize, 0);
    for (int row = 0; row < kSize; ++row) {
        const std::uint8_t bits = font.row(letter, kSize - 1 - row);
        for (int x = 0; x < kSize; ++x) {
            // The highest bit is the leftmost pixel: x = 0 tests 0x80 and x = 6 tests 0x02, so the
            // lowest bit is not read.
            if (bits & (0x80 >> x)) colours[row * kSize + x] = static_cast<std::uint8_t>(colour);
        }
    }
    return platform::packSpriteImage(formatOf(adapter), kSize, kSize, colours);
}

}  // namespace

platform::SpriteImage packDesign(const SpriteDesign& design, int adapter) {
    const auto& rows = adapter == 0   ? design.cgaRows
                       : adapter == 1 ? design.egaRows
                                      : design.vgaRows;
    const int height = static_cast<int>(rows.size());
    // The first row sets the width, so a design needs at least one row and all its rows equally
    // long. A longer row would lose its end, and a shorter one would run into its closing zero,
    // which decodePixel rejects by aborting.
    const int width = static_cast<int>(std::strlen(rows[0]));
    std::vector<std::uint8_t> colours;
    colours.reserve(static_cast<std::size_t>(width * height));
    for (const char* row : rows) {
        // Pixels go in row by row from the top left, the same order flippedLetter uses with row *
        // kSize + x.
        for (int x = 0; x < width; ++x) colours.push_back(decodePixel(row[x], adapter, design));
    }
    return platform::packSpriteImage(formatOf(adapter), width, height, colours);
}

void loadSpriteSet(int adapter) {
    // Brings any other number to 2 once, so that all the images are made for the same adapter.
    if (adapter != 0 && adapter != 1) adapter = 2;
    auto& img = gs.images;
    img.alien10A = packDesign(kAlien10ADesign, adapter);
    img.alien10B = packDesign(kAlien10BDesign, adapter);
    img.alien20A = packDesign(kAlien20ADesign, adapter);
    img.alien20B = packDesign(kAlien20BDesign, adapter);
    img.alien30A = packDesign(kAlien30ADesign, adapter);
    img.alien30B = packDesign(kAlien30BDesign, adapter);
    img.baseImage = packDesign(kBaseImageDesign, adapter);
    img.shieldImage = packDesign(kShieldImageDesign, adapter);
    img.mysteryShipImage = packDesign(kMysteryShipImageDesign, adapter);
    // Reads gs.titleText and the machine's font, so the title must be set before this runs;
    // showTitleScreen does that.
    img.flippedLetterImage = flippedLetter(adapter);
}

}  // namespace vex
