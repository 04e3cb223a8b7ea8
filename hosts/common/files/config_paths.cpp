// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/files/config_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "hosts/common/files/host_files.h"

namespace vex::hosts {

namespace {

std::optional<std::string> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails here too: its first character is the terminator, not a slash.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

// "/home/me//" becomes "/home/me"; the size test keeps the root "/" from shrinking to an empty
// string.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::optional<std::string> passwordDatabaseHome() {
    // sysconf gives -1 when the system states no limit, hence the fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit. From 16384 bytes, six doublings reach 1 MiB; if that is
    // still too small, `found` stays null and there is no home.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
        return std::nullopt;
    // pw_dir points into `buffer`, which ends with this function, so the text is copied out.
    return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::string> homeDirectory() {
    const char* home = std::getenv("HOME");
    // A relative HOME would put our folder wherever the program happens to start.
    if (home != nullptr && home[0] == '/') return std::string(home);
    return passwordDatabaseHome();
}

namespace {

// The variable when it is absolute (the XDG rules ignore a relative one), else the home's folder.
std::optional<std::string> xdgFolder(const char* variable, const char* underHome) {
    // The home is looked up only when the variable gives nothing, so a user without one can still
    // be served by the variable.
    if (auto named = absoluteFromEnvironment(variable)) return withoutTrailingSlashes(*named);
    auto home = homeDirectory();
    if (!home) return std::nullopt;
    return withoutTrailingSlashes(*home) + underHome;
}

}  // namespace

std::optional<std::string> configHome() {
    return xdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::optional<std::string> dataHome() {
    return xdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::optional<std::string> replaysDirectory() {
    auto data = dataHome();
    if (!data) return std::nullopt;
    return *data + "/vexaron/replays";
}

std::optional<std::string> configDirectory() {
    auto config = configHome();
    if (!config) return std::nullopt;
    return *config + "/vexaron";
}

std::string makeOwnFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code failed;
    if (fs::is_directory(folder, failed)) return "";
    if (const auto home = homeDirectory()) {
        // A path ending in a slash iterates with an empty last element, which would keep the home
        // from matching as a prefix of the folder.
        const fs::path homePath = fs::path(withoutTrailingSlashes(*home)).lexically_normal();
        const fs::path folderPath = fs::path(folder).lexically_normal();
        // Compares whole path elements, so /home/me2/x does not count as inside /home/me. Reaching
        // the end of the home's elements means the folder is the home or lies below it.
        const auto [inHome, inFolder] =
            std::mismatch(homePath.begin(), homePath.end(), folderPath.begin(), folderPath.end());
        if (inHome == homePath.end() && !fs::is_directory(homePath, failed))
            return "the home folder " + homePath.string() + " is not there";
    }
    // Success clears `failed`, so an error left by the checks above does not reach the result.
    fs::create_directories(folder, failed);
    return failed ? failed.message() : "";
}

std::optional<std::string> picturesDirFromUserDirs(std::string_view text, const std::string& home) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    std::optional<std::string> found;
    while (!text.empty()) {
        // Without a final newline, `end` is npos: substr takes the whole rest and `text` becomes
        // empty, which ends the loop after this line.
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.substr(0, kKey.size()) != kKey) continue;
        line.remove_prefix(kKey.size());
        const std::size_t close = line.find('"');
        // A line with no closing quote leaves an earlier result standing, whereas a closed value
        // that is not absolute clears it.
        if (close == std::string_view::npos) continue;
        // With home "/home/me/", "$HOME/Pictures" becomes "/home/me/Pictures". Only "$HOME" alone
        // or before a slash is replaced, so "$HOMEWORK" stays as it is and is then dropped as not
        // absolute.
        std::string value(line.substr(0, close));
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = withoutTrailingSlashes(home) + value.substr(5);
        // The last line wins, as when the file is read by a shell.
        found = !value.empty() && value[0] == '/'
                    ? std::optional<std::string>(withoutTrailingSlashes(value))
                    : std::nullopt;
    }
    return found;
}

std::optional<std::string> picturesDirectory() {
    if (auto pictures = absoluteFromEnvironment("XDG_PICTURES_DIR"))
        return withoutTrailingSlashes(*pictures);
    auto config = configHome();
    auto home = homeDirectory();
    // The home is needed even when XDG_CONFIG_HOME locates the file, since its lines may start
    // with $HOME.
    if (!config || !home) return std::nullopt;
    std::string text, problem;
    // A few lines of names; anything bigger is not that file.
    if (readRegularFile(*config + "/user-dirs.dirs", 64 * 1024, text, problem) != ReadOutcome::Read)
        return std::nullopt;
    return picturesDirFromUserDirs(text, *home);
}

}  // namespace vex::hosts
