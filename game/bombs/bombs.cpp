// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/bombs/bombs.h"

#include <cstdlib>

#include "game/base/base.h"
#include "game/flow/game_flow.h"
#include "game/mystery/mystery.h"
#include "game/scoreboard/scoreboard.h"
#include "game/sound/sound_effects.h"
#include "game/sound/timing.h"
#include "game/state/game_state.h"
#include "game/state/numbers.h"

namespace vex {
namespace {

constexpr int kColumns = 11;
constexpr int kBaseTopY = 176;
constexpr int kFreeDropOdds = 800;

using platform::PutAction;

void drawBomb(int x, int y) {
    pc().putImage(x, y, gs.images.bombImage, PutAction::Xor);
}

void drawMissile() {
    pc().putImage(gs.missileX, gs.missileY, gs.images.missileImage, PutAction::Xor);
}

void drawShotBurst(int x, int y) {
    pc().putImage(x, y, gs.images.shotBurstImage, PutAction::Xor);
}

// The odds sharpen only while the base's left edge is strictly inside 15 pixels of the
// column's.
bool rollsADrop(int c) {
    const int cx = gs.formationX + gs.columnOffsets[c];
    // With the column at x 100, a base at 86 to 114 counts as aimed at; 85 and 115 do not.
    const bool aimed = cx - 15 < gs.baseX && cx + 15 > gs.baseX;
    const int range = aimed ? gs.aimedDropOdds : kFreeDropOdds;
    // The product rounds to 1 only between 0.5 and 1.5, so an even spread over 0 to 1 gives about
    // one drop in 800 visits for a range of 800.
    return roundHalfEven(pc().random() * static_cast<float>(range)) == 1;
}

// The column's lowest living alien lets go, unless the formation is too low for the bomb
// to start above the base.
void dropBomb(int c) {
    for (int r = gs.bottomRow; r >= gs.topRow; --r) {
        if (gs.alienGrid[c][r] != 1) continue;
        const int bx = gs.formationX + gs.columnOffsets[c] + 6;
        const int by = gs.formationY + gs.rowOffsets[r] + 10;
        // A start at y 173 is allowed, 174 is not; the column then stays free and rolls again on a
        // later visit.
        if (by + 2 < kBaseTopY) {
            drawBomb(bx, by);
            gs.bombX[c] = static_cast<i16>(bx);
            gs.bombY[c] = static_cast<i16>(by);
            gs.bombActive[c] = 1;
        }
        return;
    }
}

void bombMeetsMissile(int c, int bx, int by) {
    drawMissile();
    drawShotBurst(bx - 3, by);
    gs.bombActive[c] = 0;
    gs.missileGone = 1;
    soundMissileMeetsBomb();
    delaySeconds(0.04f);
    drawShotBurst(bx - 3, by);
}

void digShield(int c, int bx, int by) {
    pc().filledBox(bx, by + 4, bx + 1, by + 6, 0);
    pc().circle(bx, by + 6, 1, 0);
    pc().circle(bx, by + 6, 2, 0);
    gs.bombActive[c] = 0;
}

void hitBase(int c) {
    disarmShipTimer();
    // moveBomb has already erased this bomb; were it still active, clearBombs would XOR it back
    // onto the screen.
    gs.bombActive[c] = 0;
    clearBombs();
    // The missile hides while the base explodes but keeps its place and its flight.
    if (gs.missileGone == 0) drawMissile();
    explodeBase();
    gs.livesLeft = static_cast<i16>(gs.livesLeft - 1);
    startTurn();
    showLives();
    // startTurn may have handed over, so these are the lives of whoever plays now; a hand-over
    // also sets missileGone, which keeps the old missile from being redrawn.
    if (gs.livesLeft == 0) {
        gs.missileGone = 1;
    } else if (gs.missileGone == 0) {
        drawMissile();
    }
}

}  // namespace

void serviceBombs() {
    for (int visit = 0; visit < gs.bombVisits; ++visit) {
        gs.bombColumn = static_cast<i16>(gs.bombColumn + 1);
        if (gs.bombColumn > kColumns) gs.bombColumn = 1;
        const int c = gs.bombColumn;
        if (gs.bombActive[c] != 0) {
            moveBomb();
        } else if (rollsADrop(c)) {
            dropBomb(c);
        }
    }
}

void moveBomb() {
    const int c = gs.bombColumn;
    const int bx = gs.bombX[c];
    const int by = gs.bombY[c];
    // Erased first, so that the probes below read what lies under the bomb and not the bomb
    // itself.
    drawBomb(bx, by);

    if (gs.missileGone == 0 && std::abs(bx - gs.missileX) < 3 && std::abs(by - gs.missileY) < 9) {
        bombMeetsMissile(c, bx, by);
        return;
    }

    // Both pixels are read every move; each read costs its time.
    const int upper = pc().readPixel(bx, by + 4);
    const int lower = pc().readPixel(bx, by + 6);
    const bool obstacle = upper >= 1 || lower >= 1;
    if (!obstacle) {
        if (by > kBaseTopY) {
            gs.bombActive[c] = 0;
        } else {
            gs.bombY[c] = static_cast<i16>(by + gs.bombFallStep);
            drawBomb(bx, gs.bombY[c]);
        }
    } else if (by + 6 < kBaseTopY) {
        // Up to y 169 a lit pixel counts as shield, from 170 on as the base.
        digShield(c, bx, by);
    } else {
        hitBase(c);
    }
}

void clearBombs() {
    for (int c = 1; c <= kColumns; ++c) {
        if (gs.bombActive[c] == 1) drawBomb(gs.bombX[c], gs.bombY[c]);
        gs.bombActive[c] = 0;
    }
    // A visit adds 1 before it looks, so the next one starts at column 1.
    gs.bombColumn = 0;
}

}  // namespace vex
