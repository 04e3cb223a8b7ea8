// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/state/game_state.h"
#include "platform/sprite_image.h"

namespace vex {

// The image of a row's alien kind: row 1 the 30-point alien, rows 2 and 3 the 20-point alien,
// rows 4 and 5 the 10-point alien.
inline const platform::SpriteImage& alienFrameA(int row) {
    if (row > 3) return gs.images.alien10A;
    if (row > 1) return gs.images.alien20A;
    return gs.images.alien30A;
}

inline const platform::SpriteImage& alienFrameB(int row) {
    if (row > 3) return gs.images.alien10B;
    if (row > 1) return gs.images.alien20B;
    return gs.images.alien30B;
}

inline int alienCornerX(int column) {
    return gs.formationX + gs.columnOffsets[column];
}
inline int alienCornerY(int row) {
    return gs.formationY + gs.rowOffsets[row];
}

inline bool isCell(int column, int row) {
    return column >= 1 && column <= 11 && row >= 1 && row <= 5;
}

}  // namespace vex
