// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/flow/game_flow.h"
#include "game/formation/formation.h"
#include "game/frontend/frontend.h"
#include "game/graphics/graphics.h"
#include "game/input/input.h"
#include "game/settings/settings.h"
#include "game/state/game_state.h"

namespace vex {

namespace {

// Fills in the start-up values, shows the title and then plays games back to back, each one
// ticking until livesLeft reaches 0. The loop in playGames has no exit of its own; only an
// exception leaves it. Resuming enters the same loop but skips the start-up and the first attract
// screen, since the restored state already holds a game.
void setStartUpValues() {
    gs.rowPoints = {0, 30, 20, 20, 10, 10};
    gs.mysteryPoints = {175, 50, 100, 150, 125};
    gs.escKey = std::string(1, '\x1b');
    gs.livesPerGame = 3;
    for (std::size_t i = 0; i < gs.keyboardHandlerCode.size(); ++i) {
        gs.keyboardHandlerCode[i] = kKeyboardHandlerWords[i];
    }
}

void blankScoreFields() {
    printAt(1, 7, "      ", false);
    printAt(1, 35, "      ", false);
}

// From the attract screens through each game to its end, for ever; `inPlay` starts in the
// middle of a game, between two ticks.
void playGames(bool inPlay) {
    for (;;) {
        if (!inPlay) {
            showAttractScreen();
            blankScoreFields();
            setUpWave();
            startTurn();
            // setUpWave leaves -1, meant for a march pass whose closing flip is still to come; no
            // pass is open here, so the flag is set straight to match frame A on the screen.
            gs.frameFlag = 1;
        }
        inPlay = false;
        while (gs.livesLeft > 0) {
            if (flowHooks.betweenTicks) flowHooks.betweenTicks();
            runGameTick();
        }
        endGame();
        if (flowHooks.gameEnded) flowHooks.gameEnded();
    }
}

}  // namespace

FlowHooks flowHooks;

void runProgram() {
    setStartUpValues();
    detectMouse();
    loadHighScore();
    showTitleScreen();
    pc().setBackgroundSound(true);
    playGames(false);
}

void resumeProgramBetweenTicks() {
    playGames(true);
}

}  // namespace vex
