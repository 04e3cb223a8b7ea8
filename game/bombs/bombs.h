#pragma once

namespace vex {

void serviceBombs();
void moveBomb();
void clearBombs();

}  // namespace vex
