// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hosts/common/prefs/window_settings.h"

namespace vex::hosts {

// host.conf: the window as the player left it, and the lines of keys this version does not
// know, kept as they were.
struct HostPrefs {
    WindowSettings window;
    std::vector<std::pair<std::string, std::string>> unknown;
};

// More is not a preferences file.
constexpr std::size_t kHostPrefsMaxBytes = 64 * 1024;

// configDirectory()/host.conf; empty when there is no home to keep it in.
std::string defaultHostPrefsPath();

// `key = value` lines; blank lines and lines starting with # are skipped. A line that is not
// such a pair, or a known key with a bad value, is skipped too, with "LINE: problem" in
// `problems`; every other line counts.
HostPrefs parseHostPrefs(const std::string& text, std::vector<std::string>& problems);
std::string serialiseHostPrefs(const HostPrefs& prefs);

struct LoadedHostPrefs {
    HostPrefs prefs;  // the defaults where the file says nothing usable
    // False when something not ours is in the file's place (a FIFO, a device, a huge or an
    // unreadable file): it is never replaced then.
    bool mayReplace = true;
    std::vector<std::string> warnings;  // each one line, naming the file
};
LoadedHostPrefs loadHostPrefs(const std::string& path);

// Creates the directory when needed; false and `error` when the file cannot be written.
bool saveHostPrefs(const std::string& path, const HostPrefs& prefs, std::string& error);

}  // namespace vex::hosts
