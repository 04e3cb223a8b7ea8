// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "app/program.h"

// Passes the arguments after the program's name on and returns the status.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return vex::app::runVexaron(arguments);
}
