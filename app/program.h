// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace vex::app {

// The whole program: options, fonts, machine, host, the game, the end-of-run files.
// Returns the exit status.
int runVexaron(const std::vector<std::string>& arguments);

}  // namespace vex::app
