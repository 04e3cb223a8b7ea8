// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vex {

void applyHardwareProfile();
void loadSpriteSet(int adapter);
void buildShapeImages();
// Text at a row and column of the screen; `lineEnd` moves the cursor to the next line after it.
void printAt(int row, int column, const std::string& text, bool lineEnd);

}  // namespace vex
