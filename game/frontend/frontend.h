// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace vex {

void showTitleScreen();
void showAttractScreen();
void pollAttractInput();

struct MenuBox {
    std::vector<std::string> items;  // item 0 the title; the first empty string ends the list
    float useMouse = 0;
    float topRow = 0;
    float leftColumn = 0;
    float boxBackground = 0;
    float boxForeground = 0;
    float itemForeground = 0;
    float highlightBackground = 0;
};

// Returns the chosen item's number, 0 after Esc.
float runMenuBox(const MenuBox& menu);
void showHardwareMenu();

}  // namespace vex
