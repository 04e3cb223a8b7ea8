// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/graphics/graphics.h"
#include "game/state/game_state.h"

namespace vex {

// The small shapes are drawn, captured and xor-erased in the empty top-left corner, so they
// come out in the current mode's format and colours.
void buildShapeImages() {
    auto& m = pc();
    auto& img = gs.images;
    using platform::PutAction;

    // Taken before anything is drawn here, so it is a blank block of 14 by 8 pixels, both corners
    // included.
    img.alienEraseBlock = m.capture(1, 1, 14, 8);

    m.line(10, 10, 10, 13, gs.missileColour);
    img.missileImage = m.capture(10, 10, 10, 13);
    m.putImage(10, 10, img.missileImage, PutAction::Xor);

    // A zigzag two pixels wide and five high; each lineTo goes on from the point where the last
    // stroke ended.
    m.line(5, 5, 6, 6, gs.bombColour);
    m.lineTo(5, 7, gs.bombColour);
    m.lineTo(6, 8, gs.bombColour);
    m.lineTo(5, 9, gs.bombColour);
    img.bombImage = m.capture(5, 5, 6, 9);
    // XOR of the image with itself leaves 0. A bomb left standing would show up in the explosion,
    // whose capture covers 1,1 to 14,9.
    m.putImage(5, 5, img.bombImage, PutAction::Xor);

    const int e = gs.explosionColour;
    // Ten strokes around an empty centre, mirrored left to right: each x has its partner at 15 -
    // x, such as 3 and 12.
    m.line(1, 5, 3, 5, e);
    m.line(12, 5, 14, 5, e);
    m.line(3, 2, 5, 4, e);
    m.line(12, 2, 10, 4, e);
    m.line(5, 1, 6, 2, e);
    m.line(10, 1, 9, 2, e);
    m.line(5, 6, 3, 8, e);
    m.line(10, 6, 12, 8, e);
    m.line(6, 8, 5, 9, e);
    m.line(9, 8, 10, 9, e);
    img.alienExplosionImage = m.capture(1, 1, 14, 9);
    m.putImage(1, 1, img.alienExplosionImage, PutAction::Xor);

    const int s = gs.shotBurstColour;
    // Six single dots around a solid middle in rows 4 to 7, mirrored about column 5.
    m.plot(1, 2, s);
    m.plot(5, 1, s);
    m.plot(9, 2, s);
    m.line(3, 4, 7, 4, s);
    m.line(2, 5, 8, 5, s);
    m.line(2, 6, 8, 6, s);
    m.line(3, 7, 7, 7, s);
    m.plot(1, 9, s);
    m.plot(5, 10, s);
    m.plot(9, 9, s);
    img.shotBurstImage = m.capture(1, 1, 9, 10);
    m.putImage(1, 1, img.shotBurstImage, PutAction::Xor);
}

}  // namespace vex
