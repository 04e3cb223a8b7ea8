// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex {

// Start-up and the main loop; returns only by ProgramExit.
void runProgram();

void setUpWave();
void startTurn();
void endGame();
void drawShields();
void saveShields(int player);
void restoreShields(int player);

}  // namespace vex
