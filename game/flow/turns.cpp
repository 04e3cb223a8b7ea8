// SPDX-License-Identifier: GPL-3.0-or-later
#include <utility>

#include "game/flow/game_flow.h"
#include "game/formation/alien_images.h"
#include "game/graphics/graphics.h"
#include "game/input/input.h"
#include "game/mystery/mystery.h"
#include "game/scoreboard/scoreboard.h"
#include "game/settings/settings.h"
#include "game/state/game_state.h"

namespace vex {
namespace {

using platform::PutAction;

// Sets up waves, starts turns, hands play between two players and ends a game. gs holds the player
// in play and gs.waitingPlayer the other; a hand-over swaps the two field by field, while shields
// are kept as captured pixels. For a new game setUpWave has to run before startTurn: it fills both
// players' formations while gs.newGame is 1, and startTurn clears that flag.
constexpr int kShieldY = 150;
constexpr int kFirstShieldX = 32;
constexpr int kShieldSpacing = 70;
constexpr int kShieldCount = 4;

void drawGroundLine() {
    pc().filledBox(1, 187, 290, 189, 1);
}

// The other player's formation back in frame A, bottom row first; the counters end at 0 and
// 12, which also ends a march pass that this hand-over interrupted.
void exchangeAndRedrawFormation() {
    for (gs.marchRow = 5; gs.marchRow >= 1; --gs.marchRow) {
        for (gs.marchColumn = 1; gs.marchColumn <= 11; ++gs.marchColumn) {
            const int c = gs.marchColumn;
            const int r = gs.marchRow;
            std::swap(gs.alienGrid[c][r], gs.waitingPlayer.alienGrid[c][r]);
            if (gs.alienGrid[c][r] == 1) {
                pc().putImage(alienCornerX(c), alienCornerY(r), alienFrameA(r),
                              PutAction::Overwrite);
            }
        }
    }
    std::swap(gs.columnCounts, gs.waitingPlayer.columnCounts);
    std::swap(gs.rowCounts, gs.waitingPlayer.rowCounts);
}

// Lives, the alien grid and its counts are swapped elsewhere: lives earlier, because they decide
// whether the turn goes on, and the grid while it is redrawn.
void exchangePlayerValues() {
    PlayerContext& w = gs.waitingPlayer;
    std::swap(gs.topRow, w.topRow);
    std::swap(gs.bottomRow, w.bottomRow);
    std::swap(gs.leftColumn, w.leftColumn);
    std::swap(gs.rightColumn, w.rightColumn);
    std::swap(gs.formationX, w.formationX);
    std::swap(gs.formationY, w.formationY);
    std::swap(gs.waveStartY, w.waveStartY);
    std::swap(gs.score, w.score);
    std::swap(gs.killCount, w.killCount);
    std::swap(gs.shotCounter, w.shotCounter);
    std::swap(gs.bonusAwarded, w.bonusAwarded);
    std::swap(gs.rightwardStep, w.rightwardStep);
    std::swap(gs.leftwardStep, w.leftwardStep);
    std::swap(gs.marchStep, w.marchStep);
}

// Steps 3 to 17 of a turn start while two players are in the game.
void handOver() {
    gs.missileGone = 1;
    // The shields exist only as pixels, so they are captured before the box below wipes them. A
    // new game has none drawn yet.
    if (gs.newGame == 0) saveShields(gs.currentPlayer);
    pc().filledBox(0, 7, 319, 186, 0);  // the ground line and the lives row stay
    pc().textColour(gs.messageColour);
    if (gs.livesLeft == 0) {
        printAt(10, 15, "Game Over", false);
        printAt(12, 15, gs.currentPlayer == 1 ? "Player One" : "Player Two", false);
        pc().sleep(3);
        printAt(10, 15, "           ", false);
        printAt(12, 15, "           ", false);
        // The survivor plays on alone: this hand-over still runs to its end, but later turn starts
        // skip it.
        gs.playerCount = 1;
    }
    if (gs.newGame == 0) gs.currentPlayer = gs.currentPlayer == 1 ? 2 : 1;
    std::swap(gs.livesLeft, gs.waitingPlayer.livesLeft);
    if (gs.livesLeft > 0) {
        showLives();
        printAt(11, 12, gs.currentPlayer == 1 ? "Ready Player One" : "Ready Player Two", false);
        pc().sleep(3);
        printAt(11, 12, "                  ", false);
        // Has to come before the redraw, which places the aliens by the incoming player's
        // formationX and formationY.
        exchangePlayerValues();
        if (gs.newGame == 0) {
            restoreShields(gs.currentPlayer);
        } else {
            drawShields();
            // Both players start from the same fresh shields, so the first restore for player two
            // finds a stored picture.
            saveShields(1);
            saveShields(2);
        }
        exchangeAndRedrawFormation();
        gs.blinkScore = 1;
        showScore();
        gs.blinkScore = 0;
        // The formation now stands in frame A. When a bomb hit brought us here, the interrupted
        // march pass still flips the flag as it closes, turning -1 into 1; callers outside a pass
        // set it right themselves.
        gs.frameFlag = -1;
        gs.shipFlying = 0;
    }
    clearKeyLatches();
}

}  // namespace

void setUpWave() {
    gs.missileGone = 1;
    pc().filledBox(0, 7, 319, 199, 0);
    // Columns stand 18 pixels apart at 1, 19, up to 181, and rows 16 apart at 1, 17, up to 65,
    // relative to the formation's corner.
    for (int c = 1; c <= 11; ++c) gs.columnOffsets[c] = static_cast<i16>(1 + 18 * (c - 1));
    for (int r = 1; r <= 5; ++r) gs.rowOffsets[r] = static_cast<i16>(1 + 16 * (r - 1));
    const bool newGame = gs.newGame == 1;
    for (int r = 1; r <= 5; ++r) {
        gs.rowCounts[r] = 11;
        if (newGame) gs.waitingPlayer.rowCounts[r] = 11;
    }
    for (int c = 1; c <= 11; ++c) {
        gs.bombActive[c] = 0;
        gs.columnCounts[c] = 5;
        if (newGame) gs.waitingPlayer.columnCounts[c] = 5;
    }
    gs.formationX = 30;
    // Each wave starts 15 pixels lower. From the 30 set by the attract screen the starts run 45,
    // 60, 75; the next, 90, passes 85 and goes back to 45.
    gs.waveStartY = static_cast<i16>(gs.waveStartY + 15);
    gs.formationY = gs.waveStartY;
    if (gs.waveStartY > 85) {
        gs.waveStartY = 45;
        gs.formationY = 45;
    }
    gs.killCount = 0;
    gs.bottomRow = 5;
    gs.topRow = 1;
    gs.rightColumn = 11;
    gs.leftColumn = 1;
    // At the start of a two-player game the hand-over wipes the field and draws the aliens itself.
    // A wave cleared in mid-turn has no hand-over to follow, so waveRestart asks for them here.
    const bool drawAliens = gs.playerCount == 1 || gs.waveRestart == 1;
    for (gs.marchRow = gs.bottomRow; gs.marchRow >= gs.topRow; --gs.marchRow) {
        for (gs.marchColumn = gs.leftColumn; gs.marchColumn <= gs.rightColumn; ++gs.marchColumn) {
            const int c = gs.marchColumn;
            const int r = gs.marchRow;
            gs.alienGrid[c][r] = 1;
            if (newGame) gs.waitingPlayer.alienGrid[c][r] = 1;
            if (drawAliens) {
                pc().putImage(alienCornerX(c), alienCornerY(r), alienFrameA(r),
                              PutAction::Overwrite);
            }
        }
    }
    if (gs.playerCount == 1) {
        drawShields();
        showLives();
    }
    gs.shotCounter = -6.0f;
    gs.frameFlag = -1;
    gs.blinkScore = 0;
    gs.marchStep = gs.marchStepSize;
    gs.rightwardStep = gs.marchStep;
    gs.leftwardStep = static_cast<i16>(-gs.marchStep);
    // The first hand-over swaps these values in for player one, so both sides need the same full
    // set.
    if (newGame) {
        PlayerContext& w = gs.waitingPlayer;
        w.shotCounter = gs.shotCounter;
        w.killCount = gs.killCount;
        w.bottomRow = gs.bottomRow;
        w.topRow = gs.topRow;
        w.rightColumn = gs.rightColumn;
        w.leftColumn = gs.leftColumn;
        w.marchStep = gs.marchStep;
        w.rightwardStep = gs.rightwardStep;
        w.leftwardStep = gs.leftwardStep;
        w.waveStartY = gs.waveStartY;
        w.formationX = gs.formationX;
        w.formationY = gs.formationY;
    }
    drawGroundLine();
}

void startTurn() {
    disarmShipTimer();
    // May swap livesLeft and drop playerCount to 1, so the lives test below sees the incoming
    // player.
    if (gs.playerCount == 2) handOver();
    gs.baseX = 10;
    gs.prevBaseX = 10;
    pc().putImage(10, 176, gs.images.baseImage, PutAction::Xor);
    if (gs.livesLeft >= 1) {
        armShipTimer();
    } else {
        // With the grid empty, the rest of an interrupted march pass finds no alien to move or to
        // drop a bomb.
        for (int c = 1; c <= 11; ++c) {
            for (int r = 1; r <= 5; ++r) gs.alienGrid[c][r] = 0;
        }
    }
    // Cleared last, because handOver still reads it.
    gs.newGame = 0;
}

void endGame() {
    disarmShipTimer();
    gs.shipFlying = 0;
    pc().filledBox(1, 7, 319, 199, 0);
    if (gs.demoMode == 0 && gs.playerCount == 1) {
        pc().textColour(gs.messageColour);
        printAt(12, 15, "Game Over", false);
        pc().sleep(2);
        printAt(12, 15, "         ", false);
        // A demo game runs with the sound off, so only a real game's setting is kept for the next
        // start.
        gs.savedSoundOn = gs.soundOn;
    }
    saveHighScore();
}

void drawShields() {
    // Draws at x 32, 102, 172 and 242; 312 is past the limit. These are the same four places
    // saveShields captures.
    for (int x = kFirstShieldX; x <= 296; x += kShieldSpacing) {
        pc().putImage(x, kShieldY, gs.images.shieldImage, PutAction::Overwrite);
    }
}

void saveShields(int player) {
    if (player < 1 || player > 2) return;
    for (int i = 0; i < kShieldCount; ++i) {
        const int x = kFirstShieldX + kShieldSpacing * i;
        gs.shieldStore[player][i + 1] = pc().capture(x, kShieldY, x + 16, kShieldY + 15);
    }
}

void restoreShields(int player) {
    if (player < 1 || player > 2) return;
    for (int i = 0; i < kShieldCount; ++i) {
        const int x = kFirstShieldX + kShieldSpacing * i;
        pc().putImage(x, kShieldY, gs.shieldStore[player][i + 1], PutAction::Overwrite);
    }
}

}  // namespace vex
