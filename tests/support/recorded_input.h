// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace vex::test {

// What an input record says reached the game, one event a line without its time: the clock
// line, comments and the closing quit left out.
inline std::vector<std::string> recordedInput(const fs::path& record) {
    std::istringstream lines(readFile(record));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("clock", 0) == 0 ||
            line.ends_with(" quit"))
            continue;
        out.push_back(line.substr(line.find(' ') + 1));
    }
    return out;
}

}  // namespace vex::test
