// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/bombs/bombs.h"
#include "game/flow/game_flow.h"
#include "game/formation/alien_images.h"
#include "game/formation/formation.h"
#include "game/mystery/mystery.h"
#include "game/scoreboard/scoreboard.h"
#include "game/sound/sound_effects.h"
#include "game/state/game_state.h"
#include "game/state/numbers.h"

namespace vex {
namespace {

// Carries out a missile hit on the cell in gs.hitColumn and gs.hitRow: erases the alien, shows the
// star, updates counts and score, and starts a new wave after the 55th kill. It runs inside a
// march pass, so it must leave gs.marchRow and gs.marchColumn fit for the loops that called it.
constexpr int kAliensPerWave = 55;

// The march turns by these extents. With column 11 alive it turns once formationX passes 82 (280 -
// 198); with column 10 as the rightmost, only past 100.
void shrinkExtents() {
    while (gs.leftColumn < 11 && gs.columnCounts[gs.leftColumn] == 0) ++gs.leftColumn;
    while (gs.rightColumn > 1 && gs.columnCounts[gs.rightColumn] == 0) --gs.rightColumn;
    while (gs.topRow < 5 && gs.rowCounts[gs.topRow] == 0) ++gs.topRow;
    while (gs.bottomRow > 1 && gs.rowCounts[gs.bottomRow] == 0) --gs.bottomRow;
}

void clearWave() {
    disarmShipTimer();
    gs.shipFlying = 0;
    clearBombs();
    // Makes setUpWave draw the aliens even while two players are in the game.
    gs.waveRestart = 1;
    pc().sleep(2);
    setUpWave();
    gs.waveRestart = 0;
    gs.baseX = 10;
    gs.prevBaseX = 10;
    pc().putImage(10, 176, gs.images.baseImage, platform::PutAction::Xor);
    drawShields();
    showLives();
    armShipTimer();
    // Ends the pass that called us; its closing flip matches the frame A just drawn.
    gs.marchRow = gs.topRow;
    gs.marchColumn = gs.rightColumn;
}

}  // namespace

void hitAlien() {
    const int c = gs.hitColumn;
    const int r = gs.hitRow;
    if (!isCell(c, r)) return;
    gs.missileGone = 1;

    const platform::SpriteImage& erase = gs.images.alienEraseBlock;
    pc().putImage(alienCornerX(c), alienCornerY(r), erase, platform::PutAction::Overwrite);
    // The pass may not have moved this alien yet.
    pc().putImage(gs.prevFormationX + gs.columnOffsets[c], gs.prevFormationY + gs.rowOffsets[r],
                  erase, platform::PutAction::Overwrite);
    const int starX = alienCornerX(c) + 1;
    const int starY = alienCornerY(r);
    pc().putImage(starX, starY, gs.images.alienExplosionImage, platform::PutAction::Xor);
    soundAlienHit();

    gs.killCount = static_cast<i16>(gs.killCount + 1);
    gs.alienGrid[c][r] = 0;
    // The last kill leaves counts and extents alone, as setUpWave is about to refill them.
    if (gs.killCount < kAliensPerWave) {
        gs.columnCounts[c] = static_cast<i16>(gs.columnCounts[c] - 1);
        gs.rowCounts[r] = static_cast<i16>(gs.rowCounts[r] - 1);
        shrinkExtents();
    }
    gs.score = addPoints(gs.score, gs.rowPoints[r]);
    showScore();
    // The second XOR takes the star away. It must come before clearWave, which wipes the field;
    // after that it would draw a star instead.
    pc().putImage(starX, starY, gs.images.alienExplosionImage, platform::PutAction::Xor);

    if (gs.killCount > kAliensPerWave - 1) clearWave();
}

}  // namespace vex
