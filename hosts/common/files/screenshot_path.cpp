// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/files/screenshot_path.h"

#include <cstdio>

#include "hosts/common/files/config_paths.h"

namespace vex::hosts {

std::string screenshotDirectory(const char* picturesDir) {
    if (picturesDir == nullptr || *picturesDir == '\0') return ".";
    std::string directory = picturesDir;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return directory + "/vexaron";
}

std::string screenshotDirectory() {
    const auto pictures = picturesDirectory();
    return screenshotDirectory(pictures ? pictures->c_str() : nullptr);
}

std::string screenshotPath(const std::string& directory, const std::tm& localTime,
                           const std::function<bool(const std::string&)>& exists) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    const std::string stem = directory + "/vexaron-" + stamp;
    std::string path = stem + ".png";
    for (int n = 2; exists(path); ++n) path = stem + "-" + std::to_string(n) + ".png";
    return path;
}

}  // namespace vex::hosts
