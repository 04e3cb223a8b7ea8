// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/invariants.h"

#ifdef VEX_CHECK_INVARIANTS

#include <cstdlib>
#include <string>

#include "game/state/game_state.h"
#include "report/report.h"

namespace vex {

namespace {

// Recounts the living aliens from gs.alienGrid, takes that grid as the truth, and compares the
// stored counts, bounds and kill total with it before checking the march steps and flags. The
// first rule that fails is reported with two numbers and aborts the run, so later rules go
// unchecked. Nothing in gs is changed.
[[noreturn]] void broken(const char* rule, int a, int b) {
    reportProblem(std::string("game state invariant broken: ") + rule + " (" + std::to_string(a) +
                  ", " + std::to_string(b) + ")");
    std::abort();
}

}  // namespace

void checkGameInvariants() {
    int living = 0;
    // These start outside the 11 by 5 grid, so the first living alien replaces all four. A lone
    // alien at column 4, row 2 gives 4, 4, 2, 2.
    int left = 12, right = 0, top = 6, bottom = 0;
    for (int c = 1; c <= 11; ++c) {
        int inColumn = 0;
        for (int r = 1; r <= 5; ++r) {
            const int cell = gs.alienGrid[c][r];
            // Checked before any counting, so the later loops can take every cell that is not 1 as
            // 0.
            if (cell != 0 && cell != 1) broken("alienGrid cell is 0 or 1", c, r);
            if (cell == 1) {
                ++inColumn;
                if (c < left) left = c;
                if (c > right) right = c;
                if (r < top) top = r;
                if (r > bottom) bottom = r;
            }
        }
        living += inColumn;
    }
    // At game over the turn start clears the grid and leaves the counts; the pass in
    // progress still plays to its end, so only the flags mean anything then.
    const bool gameOverGrid = gs.livesLeft < 1 && living == 0;
    for (int c = 1; c <= 11 && !gameOverGrid; ++c) {
        int inColumn = 0;
        for (int r = 1; r <= 5; ++r) inColumn += gs.alienGrid[c][r] == 1 ? 1 : 0;
        if (gs.columnCounts[c] != inColumn) broken("columnCounts matches the grid", c, inColumn);
    }
    for (int r = 1; r <= 5 && !gameOverGrid; ++r) {
        int inRow = 0;
        for (int c = 1; c <= 11; ++c) inRow += gs.alienGrid[c][r] == 1 ? 1 : 0;
        if (gs.rowCounts[r] != inRow) broken("rowCounts matches the grid", r, inRow);
    }
    // 55 is 11 columns of 5 rows; with 52 aliens living, killCount must be 3.
    if (!gameOverGrid && gs.killCount != 55 - living)
        broken("killCount = 55 - living aliens", gs.killCount, living);
    // An empty grid has no bounds to compare: the four locals still hold 12, 0, 6 and 0.
    if (living > 0) {
        if (gs.leftColumn != left)
            broken("leftColumn bounds the living aliens", gs.leftColumn, left);
        if (gs.rightColumn != right)
            broken("rightColumn bounds the living aliens", gs.rightColumn, right);
        if (gs.topRow != top) broken("topRow bounds the living aliens", gs.topRow, top);
        if (gs.bottomRow != bottom)
            broken("bottomRow bounds the living aliens", gs.bottomRow, bottom);
    }
    // Requiring a step above zero keeps the two directions distinct, so the marchStep test below
    // accepts exactly two values, such as 4 and -4.
    if (gs.rightwardStep <= 0 || gs.rightwardStep != -gs.leftwardStep)
        broken("rightwardStep = -leftwardStep > 0", gs.rightwardStep, gs.leftwardStep);
    if (gs.marchStep != gs.rightwardStep && gs.marchStep != gs.leftwardStep)
        broken("marchStep is one of the two steps", gs.marchStep, gs.rightwardStep);
    if (gs.frameFlag != 1 && gs.frameFlag != -1) broken("frameFlag is +1 or -1", gs.frameFlag, 0);
    if (gs.missileGone != 0 && gs.missileGone != 1)
        broken("missileGone is 0 or 1", gs.missileGone, 0);
    for (int c = 1; c <= 11; ++c) {
        if (gs.bombActive[c] != 0 && gs.bombActive[c] != 1)
            broken("bombActive is 0 or 1", c, gs.bombActive[c]);
    }
}

}  // namespace vex

#endif
