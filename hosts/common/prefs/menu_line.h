// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vex::hosts {

// A line of the options menu as the window draws it.
struct MenuLine {
    std::string text;
    bool choosable = false;
};

// What moves about the options menu, from the keyboard's arrows, Enter and Esc or the pad's
// D-pad, A and B.
enum class MenuKey { Up, Down, Left, Right, Choose, Back };

}  // namespace vex::hosts
