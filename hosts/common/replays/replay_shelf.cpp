// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/replay_shelf.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "hosts/common/files/config_paths.h"
#include "hosts/common/files/host_files.h"

namespace vex::hosts {

namespace fs = std::filesystem;

namespace {

// Stores each finished game as its own file in one folder and trims that folder after each
// successful write. The names carry all the bookkeeping: a name is built from time, score and copy
// number, and pruning later reads it back to decide which files may go. A change to the name
// format must therefore be made in the builder, the pattern and the high-score test together.
bool isHighScoreName(const std::string& name) {
    const std::string marker = "-high";
    // Needs a name at least as long as the extension, or the subtraction wraps; prune() sees to
    // that by asking isShelfName() first.
    const std::size_t stem = name.size() - ReplayShelf::kExtension.size();
    // "-high" may carry a copy number after it: -high-2.
    const std::size_t at = name.rfind(marker, stem);
    return at != std::string::npos &&
           (at + marker.size() == stem || name[at + marker.size()] == '-');
}

// A name fileName() gives; a replay the player put in the folder under another name is theirs.
bool isShelfName(const std::string& name) {
    // The minus is optional because a score below zero gives two dashes, as in score--5.
    static const std::regex kOurs(
        R"(\d{4}-\d{2}-\d{2}-\d{6}-score--?\d+(-high)?(-\d+)?\.vexreplay)");
    return std::regex_match(name, kOurs);
}

bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string ReplayShelf::fileName(const std::tm& t, int score, bool highScore, int copy) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string name = std::string(stamp) + "-score-" + std::to_string(score);
    if (highScore) name += "-high";
    if (copy > 1) name += "-" + std::to_string(copy);
    return name + std::string(kExtension);
}

std::vector<std::string> ReplayShelf::keptNames() const {
    std::vector<std::string> names;
    std::error_code problem;
    // A folder that cannot be opened yields an empty list rather than an exception.
    for (const auto& entry : fs::directory_iterator(directory_, problem)) {
        const std::string name = entry.path().filename().string();
        if (endsWith(name, kExtension) && entry.is_regular_file(problem)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool ReplayShelf::keep(const std::tm& localTime, int score, bool highScore, std::string_view replay,
                       std::string& error) const {
    const std::string folderProblem = makeOwnFolder(directory_);
    std::string path;
    // Two games with the same second and score would share a name, so the copy number rises until
    // one is free.
    for (int copy = 1;; ++copy) {
        path = directory_ + "/" + fileName(localTime, score, highScore, copy);
        std::error_code ignored;
        if (!fs::exists(path, ignored)) break;
    }
    std::string problem = folderProblem;
    if (!problem.empty() || !replaceFile(path, replay, problem)) {
        error = "cannot keep the game's replay in " + directory_ + ": " + problem;
        return false;
    }
    prune();
    return true;
}

void ReplayShelf::prune() const {
    std::vector<std::string> ordinary;
    for (const std::string& name : keptNames())
        if (isShelfName(name) && !isHighScoreName(name)) ordinary.push_back(name);
    if (ordinary.size() <= kKeptGames) return;
    // Names sort oldest first, so with 52 ordinary games only indexes 0 and 1 are removed.
    for (std::size_t i = 0; i + kKeptGames < ordinary.size(); ++i) {
        std::error_code ignored;
        fs::remove(directory_ + "/" + ordinary[i], ignored);
    }
}

}  // namespace vex::hosts
