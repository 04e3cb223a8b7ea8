#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/frame_scaler.h"

namespace vex::hosts {

// What the window remembers between runs. Position is absent until the window was placed.
struct HostPrefs {
    int windowWidth = 960;
    int windowHeight = 720;
    std::optional<int> windowX, windowY;
    bool fullscreen = false;
    int volume = 100;  // percent, in steps of kVolumeStep
    ScalingMode scaling = ScalingMode::Sharp;
    bool mouse = true;
    // Lines of keys this version does not know, kept as they were.
    std::vector<std::pair<std::string, std::string>> unknown;
};

constexpr int kVolumeStep = 10;

// $XDG_CONFIG_HOME/vexaron/host.conf, else ~/.config/vexaron/host.conf.
std::string defaultHostPrefsPath();

// `key = value` lines; blank lines and lines starting with # are skipped. Any line that is
// not such a pair, or a known key with a bad value, makes the whole file damaged: the result
// is nothing and `error` says where.
std::optional<HostPrefs> parseHostPrefs(const std::string& text, std::string& error);
std::string serialiseHostPrefs(const HostPrefs& prefs);

// The file's preferences; defaults when it does not exist, and defaults with one line in
// `warning` when it cannot be read or is damaged.
HostPrefs loadHostPrefs(const std::string& path, std::string& warning);
// Creates the directory when needed; false and `error` when the file cannot be written.
bool saveHostPrefs(const std::string& path, const HostPrefs& prefs, std::string& error);

}  // namespace vex::hosts
