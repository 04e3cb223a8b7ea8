// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace vex::hosts {

// The folder for the screenshot key: the pictures folder's vexaron/ (see picturesDirectory),
// else the current directory.
std::string screenshotDirectory();
// The same for a pictures folder that is given (nothing or empty: the current directory).
std::string screenshotDirectory(const char* picturesDir);

// vexaron-YYYYMMDD-HHMMSS.png in `directory`, with -2, -3, ... added when that name is taken.
std::string screenshotPath(const std::string& directory, const std::tm& localTime,
                           const std::function<bool(const std::string&)>& exists);

}  // namespace vex::hosts
