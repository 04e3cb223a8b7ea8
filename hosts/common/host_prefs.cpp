/*
 * Keeps the window preferences in a small text file of keys and values. Loading reads the whole
 * file and hands it to parseHostPrefs, which returns either complete preferences or nothing, so a
 * damaged file never yields a mixture of its values and the defaults. Saving turns the preferences
 * back into text, writes that to a neighbouring file and renames it into place. Keys the parser
 * does not know travel through HostPrefs and are written out again.
 */
#include "hosts/common/host_prefs.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vex::hosts {

namespace {

// Removing '\r' as well lets files with Windows line ends parse the same way. Text of nothing but
// blanks becomes empty.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The whole text must be one number within the limits. "12px" stops before the end, "+5" is
// refused because from_chars takes no plus sign, and empty or overflowing text reports an error.
std::optional<int> number(const std::string& text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [at, problem] = std::from_chars(text.data(), end, value);
    if (problem != std::errc() || at != end || value < low || value > high) return std::nullopt;
    return value;
}

// Case matters, so "On" is refused. More spellings are read than written: serialiseHostPrefs uses
// just "on" and "off".
std::optional<bool> onOff(const std::string& text) {
    if (text == "on" || text == "yes" || text == "true" || text == "1") return true;
    if (text == "off" || text == "no" || text == "false" || text == "0") return false;
    return std::nullopt;
}

}  // namespace

std::string defaultHostPrefsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty variable counts as unset; otherwise the path would start at the root folder.
    if (config != nullptr && *config != '\0') return std::string(config) + "/vexaron/host.conf";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config/vexaron/host.conf";
}

std::optional<HostPrefs> parseHostPrefs(const std::string& text, std::string& error) {
    HostPrefs prefs;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#') continue;
        // The first '=' splits the line, so "a = b=c" has the key "a" and the value "b=c". A line
        // without '=' and a line with nothing before it both end with an empty key, and get the
        // same error.
        const std::size_t equals = content.find('=');
        const std::string key =
            equals == std::string::npos ? "" : trimmed(content.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? "" : trimmed(content.substr(equals + 1));
        // Ends the parse with the line's number, which counts blank and comment lines too so that
        // it agrees with an editor. The returned nullopt converts to the function's own optional
        // type.
        auto bad = [&](const char* what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return std::nullopt;
        };
        if (key.empty()) return bad("not a 'key = value' line");
        if (key == "window-width" || key == "window-height") {
            auto size = number(value, 64, 16384);
            if (!size) return bad("window size must be a number from 64 to 16384");
            (key == "window-width" ? prefs.windowWidth : prefs.windowHeight) = *size;
        } else if (key == "window-x" || key == "window-y") {
            auto place = number(value, -32768, 32767);
            if (!place) return bad("window position must be a number");
            (key == "window-x" ? prefs.windowX : prefs.windowY) = *place;
        } else if (key == "fullscreen" || key == "mouse") {
            auto flag = onOff(value);
            if (!flag) return bad("must be on or off");
            (key == "fullscreen" ? prefs.fullscreen : prefs.mouse) = *flag;
        } else if (key == "volume") {
            auto volume = number(value, 0, 100);
            if (!volume) return bad("volume must be a number from 0 to 100");
            prefs.volume = *volume;
        } else if (key == "scaling") {
            auto mode = scalingModeFromName(value);
            if (!mode) return bad("scaling must be sharp, integer, stretch or square-pixels");
            prefs.scaling = *mode;
        } else {
            // Kept in file order, repeated keys included. For a known key that is repeated, the
            // last line wins.
            prefs.unknown.emplace_back(key, value);
        }
    }
    return prefs;
}

std::string serialiseHostPrefs(const HostPrefs& prefs) {
    std::string out = "# VEXARON window preferences (rewritten when the game ends)\n";
    auto put = [&](const std::string& key, const std::string& value) {
        out += key + " = " + value + "\n";
    };
    put("window-width", std::to_string(prefs.windowWidth));
    put("window-height", std::to_string(prefs.windowHeight));
    // An unset position is left out instead of being written as 0, so the next load still sees
    // that the window was never placed.
    if (prefs.windowX) put("window-x", std::to_string(*prefs.windowX));
    if (prefs.windowY) put("window-y", std::to_string(*prefs.windowY));
    put("fullscreen", prefs.fullscreen ? "on" : "off");
    put("volume", std::to_string(prefs.volume));
    put("scaling", scalingModeName(prefs.scaling));
    put("mouse", prefs.mouse ? "on" : "off");
    for (const auto& [key, value] : prefs.unknown) put(key, value);
    return out;
}

HostPrefs loadHostPrefs(const std::string& path, std::string& warning) {
    warning.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // A missing file is normal, as on the first run, and gives the defaults without a warning.
        if (errno != ENOENT)
            warning = path + ": cannot read (" + std::strerror(errno) + "); using the defaults";
        return HostPrefs{};
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    auto prefs = parseHostPrefs(text.str(), error);
    if (!prefs) {
        warning = path + ": " + error + "; using the defaults";
        return HostPrefs{};
    }
    return *prefs;
}

bool saveHostPrefs(const std::string& path, const HostPrefs& prefs, std::string& error) {
    namespace fs = std::filesystem;
    // The overload with an error code does not throw. Its result can be ignored because a missing
    // directory makes opening the file below fail, and that is reported.
    std::error_code ignored;
    const fs::path where(path);
    if (where.has_parent_path()) fs::create_directories(where.parent_path(), ignored);
    // Written beside and renamed, so a crash never leaves half a file.
    const std::string temporary = path + ".new";
    {
        // The inner block closes the stream before the rename that follows it.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file) file << serialiseHostPrefs(prefs);
        if (!file) {
            error = path + ": cannot save the window preferences: " + std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The temporary file is in the same directory as its target, and on POSIX systems the rename
    // replaces an existing file in one step. If it fails, the old preferences stay and the
    // temporary file is removed.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": cannot save the window preferences: " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace vex::hosts
