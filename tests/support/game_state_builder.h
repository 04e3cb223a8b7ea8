// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// GameState as the program leaves it at a few moments of a game, for the test fixtures and
// the benchmark alike.
#include "game/flow/game_flow.h"
#include "game/state/game_state.h"

namespace vex::test {

// The points tables and lives the program sets up before its title screen.
inline void setScoreTables(GameState& s) {
    s.rowPoints = {0, 30, 20, 20, 10, 10};
    s.mysteryPoints = {175, 50, 100, 150, 125};
    s.livesPerGame = 3;
}

// As the start choice for `players` players leaves it.
inline void setStartChoice(GameState& s, int players) {
    s.newGame = 1;
    s.currentPlayer = 1;
    s.waveStartY = 30;
    s.bonusAwarded = 0;
    s.waitingPlayer.bonusAwarded = 0;
    s.livesLeft = s.livesPerGame;
    s.waitingPlayer.livesLeft = s.livesLeft;
    s.demoMode = 0;
    s.score = 0;
    s.waitingPlayer.score = 0;
    s.playerCount = static_cast<i16>(players);
}

// The game's first wave on screen for player 1, ready for its first pass, as the program
// starts every game.
inline void startFirstWave() {
    setUpWave();
    startTurn();
    gs.frameFlag = 1;
}

// All 55 aliens alive at (x, y) with the game's spacing; nothing drawn.
inline void setFullFormation(GameState& s, int x, int y) {
    for (int c = 1; c <= 11; ++c) s.columnOffsets[c] = static_cast<i16>(1 + 18 * (c - 1));
    for (int r = 1; r <= 5; ++r) s.rowOffsets[r] = static_cast<i16>(1 + 16 * (r - 1));
    for (int c = 1; c <= 11; ++c) {
        for (int r = 1; r <= 5; ++r) s.alienGrid[c][r] = 1;
        s.columnCounts[c] = 5;
    }
    for (int r = 1; r <= 5; ++r) s.rowCounts[r] = 11;
    s.formationX = static_cast<i16>(x);
    s.formationY = static_cast<i16>(y);
    s.topRow = 1;
    s.bottomRow = 5;
    s.leftColumn = 1;
    s.rightColumn = 11;
}

}  // namespace vex::test
