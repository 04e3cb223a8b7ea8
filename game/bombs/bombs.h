// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex {

void serviceBombs();
void moveBomb();
void clearBombs();

}  // namespace vex
