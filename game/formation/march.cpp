// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/base/base.h"
#include "game/bombs/bombs.h"
#include "game/flow/game_flow.h"
#include "game/formation/alien_images.h"
#include "game/formation/formation.h"
#include "game/mystery/mystery.h"
#include "game/sound/sound_effects.h"
#include "game/sound/timing.h"
#include "game/state/game_state.h"

#ifdef VEX_CHECK_INVARIANTS
#include "game/state/invariants.h"
#endif

namespace vex {
namespace {

constexpr int kRightLimit = 280;
constexpr int kLeftLimit = 35;
constexpr int kDrop_px = 7;
constexpr int kGroundLimit = 181;

void moveAlienAt(int c, int r) {
    const int oldX = gs.prevFormationX + gs.columnOffsets[c];
    const int oldY = gs.prevFormationY + gs.rowOffsets[r];
    const int newX = gs.formationX + gs.columnOffsets[c];
    const int newY = gs.formationY + gs.rowOffsets[r];
    const bool showingA = gs.frameFlag == 1;
    pc().putImage(oldX, oldY, showingA ? alienFrameA(r) : alienFrameB(r), platform::PutAction::Xor);
    pc().putImage(newX, newY, showingA ? alienFrameB(r) : alienFrameA(r),
                  platform::PutAction::Overwrite);
}

void visitCell() {
    pc().busyLoop(gs.cellDelay > 0 ? gs.cellDelay : 0);
    const int c = gs.marchColumn;
    const int r = gs.marchRow;
    if (isCell(c, r) && gs.alienGrid[c][r] == 1) moveAlienAt(c, r);
    serviceBombs();
    stepMissile();
    pollPlayerInput();
    serviceMysteryShip();
#ifdef VEX_CHECK_INVARIANTS
    checkGameInvariants();
#endif
}

// Returns true when the formation landed and the tick must end.
bool dropAndTestLanding(i16 newStep) {
    gs.marchStep = newStep;
    gs.formationY = static_cast<i16>(gs.formationY + kDrop_px);
    checkFormationLanded();
    if (gs.livesLeft != 0) return false;
    clearBombs();
    startTurn();
    // A hand-over has just drawn the other player's formation in frame A and left the flag at
    // -1 for a pass that will not run here; flip it so it tells the truth.
    if (gs.livesLeft > 0) gs.frameFlag = static_cast<i16>(-gs.frameFlag);
    return true;
}

}  // namespace

void runGameTick() {
    soundMarchBegin();
    gs.prevFormationX = gs.formationX;
    gs.prevFormationY = gs.formationY;
    gs.formationX = static_cast<i16>(gs.formationX + gs.marchStep);

    if (gs.rightColumn * 18 + gs.formationX > kRightLimit) {
        if (dropAndTestLanding(gs.leftwardStep)) return;
    } else if (gs.leftColumn * 18 + gs.formationX < kLeftLimit) {
        if (dropAndTestLanding(gs.rightwardStep)) return;
    }

    // The counters live in GameState so that a nested redraw can push them past the bounds.
    const i16 rowBound = gs.topRow;
    for (gs.marchRow = gs.bottomRow; gs.marchRow >= rowBound; --gs.marchRow) {
        const i16 columnBound = gs.rightColumn;
        for (gs.marchColumn = gs.leftColumn; gs.marchColumn <= columnBound; ++gs.marchColumn) {
            visitCell();
        }
    }

    soundMarchEnd();
    gs.frameFlag = static_cast<i16>(-gs.frameFlag);
}

void checkFormationLanded() {
    if (gs.bottomRow * 16 + gs.formationY <= kGroundLimit) return;
    gs.livesLeft = 0;
    soundFormationLands();
    delaySeconds(1.1f);
}

}  // namespace vex
