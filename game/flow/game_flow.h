// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace vex {

// Start-up and the main loop; returns only by ProgramExit.
void runProgram();
// Goes on with a game whose state (gs, the machine, the settings file) was put back as it
// stood between two ticks; returns only by ProgramExit.
void resumeProgramBetweenTicks();

// What the program around the game may ask to hear of; none changes the game's course.
struct FlowHooks {
    // Between two ticks of a game, where gs and the machine are the whole of its state.
    std::function<void()> betweenTicks;
    // A game has ended and its high score is saved (demo games too: gs.demoMode tells).
    std::function<void()> gameEnded;
};
extern FlowHooks flowHooks;

void setUpWave();
void startTurn();
void endGame();
void drawShields();
void saveShields(int player);
void restoreShields(int player);

}  // namespace vex
