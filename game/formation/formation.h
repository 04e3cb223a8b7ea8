#pragma once

namespace vex {

void runGameTick();
void checkFormationLanded();
void hitAlien();

}  // namespace vex
