// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/files/screenshot_path.h"

#include <cstdio>

#include "hosts/common/files/config_paths.h"

namespace vex::hosts {

namespace {

// Trailing slashes are removed so that "/home/a//" and "/home/a" give the same result. The root
// folder keeps its one slash in the loop and is then replaced by nothing, giving "/vexaron" and
// not "//vexaron".
std::optional<std::string> under(const std::optional<std::string>& folder, const char* path) {
    if (!folder || folder->empty()) return std::nullopt;
    std::string directory = *folder;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return (directory == "/" ? "" : directory) + path;
}

}  // namespace

std::optional<std::string> screenshotDirectory(const std::optional<std::string>& pictures,
                                               const std::optional<std::string>& dataHome) {
    if (auto directory = under(pictures, "/vexaron")) return directory;
    return under(dataHome, "/vexaron/screenshots");
}

std::optional<std::string> screenshotDirectory() {
    return screenshotDirectory(picturesDirectory(), dataHome());
}

std::string screenshotPath(const std::string& directory, const std::tm& localTime,
                           const std::function<bool(const std::string&)>& exists) {
    char stamp[32];
    // std::tm counts years from 1900 and months from 0, so 124 and 0 print as 2024 and 01.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    const std::string stem = directory + "/vexaron-" + stamp;
    std::string path = stem + ".png";
    // The first name has no number, so counting starts at 2. The loop ends only when `exists`
    // returns false, and nothing is created here.
    for (int n = 2; exists(path); ++n) path = stem + "-" + std::to_string(n) + ".png";
    return path;
}

}  // namespace vex::hosts
