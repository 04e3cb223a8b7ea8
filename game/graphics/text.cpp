// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/graphics/graphics.h"
#include "game/state/game_state.h"

namespace vex {

// Prints text at a given place by moving the cursor first, in whatever colours are current.
void printAt(int row, int column, const std::string& text, bool lineEnd) {
    pc().locate(row, column);
    pc().print(text, lineEnd);
}

}  // namespace vex
