// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace vex::hosts {

// The folder for the screenshot key: vexaron/ in the pictures folder (see picturesDirectory),
// else vexaron/screenshots/ in the data home (see dataHome); never the current directory, so
// nothing when neither is known.
std::optional<std::string> screenshotDirectory();
// The same for the folders given (nothing or empty: not known).
std::optional<std::string> screenshotDirectory(const std::optional<std::string>& pictures,
                                               const std::optional<std::string>& dataHome);

// vexaron-YYYYMMDD-HHMMSS.png in `directory`, with -2, -3, ... added when that name is taken.
std::string screenshotPath(const std::string& directory, const std::tm& localTime,
                           const std::function<bool(const std::string&)>& exists);

}  // namespace vex::hosts
