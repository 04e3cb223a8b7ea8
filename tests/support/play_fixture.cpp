// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/play_fixture.h"

#include "game/flow/game_flow.h"

namespace vex::test {

// The same first two steps as startFirstWave(), but without setting gs.frameFlag afterwards.
void PlayTest::setUpWaveAndTurn() {
    setUpWave();
    startTurn();
}

void PlayTest::placeFormation(int x, int y) {
    // Wipes the formation band first, or aliens drawn at the old place would stay on screen.
    // Anything else drawn in rows 8 to 149 goes too.
    machine().filledBox(0, 8, 319, 149, 0);
    gs.formationX = static_cast<i16>(x);
    gs.formationY = static_cast<i16>(y);
    for (int c = 1; c <= 11; ++c)
        for (int r = 1; r <= 5; ++r)
            if (gs.alienGrid[c][r] == 1) {
                // Rows 4 and 5 take the 10 image, 2 and 3 the 20 image and row 1 the 30 image, the
                // same split as colourOf(), which formationShows() counts by.
                const platform::SpriteImage& image = r > 3   ? gs.images.alien10A
                                                     : r > 1 ? gs.images.alien20A
                                                             : gs.images.alien30A;
                // Offsets are added to the formation's corner, so they must be set up beforehand.
                // With setFullFormation()'s spacing and x = 10, column 2 has offset 19 and is
                // drawn at 29.
                machine().putImage(x + gs.columnOffsets[c], y + gs.rowOffsets[r], image,
                                   platform::PutAction::Overwrite);
            }
    // Keeps GameState in step with the frame A images just drawn.
    gs.frameFlag = 1;
}

std::string PlayTest::textAt(int row, int column, int length) const {
    // Graphics text: a cell is lit where the 8x8 glyph has a pixel.
    std::string out;
    const platform::Font& font = machine_->graphicsFont();
    for (int k = 0; k < length; ++k) {
        const int x0 = 8 * (column - 1 + k);
        const int y0 = 8 * (row - 1);
        char found = '?';
        // Tries the printable codes from 32 up and stops at the first glyph that matches the whole
        // cell; a cell matching none stays '?'.
        for (int ch = 32; ch < 127 && found == '?'; ++ch) {
            bool same = true;
            for (int y = 0; y < 8 && same; ++y) {
                const std::uint8_t bits =
                    font.glyphs[static_cast<std::size_t>(ch * font.height + y)];
                for (int x = 0; x < 8 && same; ++x) {
                    // The top bit is the leftmost pixel: x = 0 tests bit 7, x = 7 tests bit 0.
                    // Only lit or unlit is compared, so text in any colour but 0 can be read.
                    const bool on = (bits >> (7 - x)) & 1;
                    same = on == (machine_->pixelAt(x0 + x, y0 + y) != 0);
                }
            }
            if (same) found = static_cast<char>(ch);
        }
        out.push_back(found);
    }
    return out;
}

::testing::AssertionResult PlayTest::formationShows(bool frameA) const {
    for (int c = 1; c <= 11; ++c) {
        for (int r = 1; r <= 5; ++r) {
            const int x = gs.formationX + gs.columnOffsets[c];
            const int y = gs.formationY + gs.rowOffsets[r];
            // A living alien must fill its 14 by 8 cell, 112 pixels, in the colour of its row and
            // frame; one drawn in the other frame counts 0. A dead one must have left none of that
            // colour in its cell.
            const int want = gs.alienGrid[c][r] == 1 ? 14 * 8 : 0;
            const int got = pixelsOf(colourOf(r, frameA), x, y, x + 13, y + 7);
            if (got != want) {
                return ::testing::AssertionFailure()
                       << "alien (" << c << "," << r << ") has " << got << " pixels of frame "
                       << (frameA ? "A" : "B") << ", want " << want;
            }
        }
    }
    // Nothing but living aliens in frame A or B anywhere in the formation band.
    for (int y = 7; y < 150; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int p = machine_->pixelAt(x, y);
            // Rows 1, 2 and 4 stand for the three alien kinds, so these are all the colours the
            // given frame can have. Colour 1, left by an XOR of the wrong frame, is reported here
            // with its position.
            if (p != 0 && p != colourOf(1, frameA) && p != colourOf(2, frameA) &&
                p != colourOf(4, frameA)) {
                return ::testing::AssertionFailure()
                       << "stray colour " << p << " at (" << x << "," << y << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vex::test
