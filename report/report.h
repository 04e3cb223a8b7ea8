// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace vex {

// Tells the user about a problem: one line on stderr, prefixed with the program's name. Every
// part of the program reports this way, the game, the machine and the hosts alike.
void reportProblem(std::string_view line);

}  // namespace vex
