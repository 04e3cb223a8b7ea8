// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex {

void runGameTick();
void checkFormationLanded();
void hitAlien();

}  // namespace vex
