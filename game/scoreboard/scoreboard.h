#pragma once

namespace vex {

void showScore();
void showLives();

}  // namespace vex
