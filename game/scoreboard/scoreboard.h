// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex {

void showScore();
void showLives();

}  // namespace vex
