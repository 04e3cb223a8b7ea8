// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex {

// Functions for the player's base and its missile; they take no arguments and return nothing.
void pollPlayerInput();
void moveBaseRight();
void moveBaseLeft();
void redrawBase();
void fireMissile();
void toggleSound();
void demoPilot();

void stepMissile();
void missileLowHit();
void missileTopBurst();

void explodeBase();

}  // namespace vex
