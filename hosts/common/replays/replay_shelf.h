// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vex::hosts {

// The folder of kept games: one replay a game, named by when it ended and its score, so the
// names sort by date. The last kKeptGames stay, and every game that set a high score.
class ReplayShelf {
  public:
    static constexpr std::size_t kKeptGames = 50;
    static constexpr std::string_view kExtension = ".vexreplay";

    explicit ReplayShelf(std::string directory) : directory_(std::move(directory)) {}

    // YYYY-MM-DD-HHMMSS-score-N[-high].vexreplay; -2, -3, ... before the extension when taken.
    static std::string fileName(const std::tm& localTime, int score, bool highScore, int copy);

    // Writes the replay whole or not at all (a fresh file renamed into place), then lets the
    // oldest ordinary games go. False and `error` (one line) when it could not be kept.
    bool keep(const std::tm& localTime, int score, bool highScore, std::string_view replay,
              std::string& error) const;

    // The kept replays' names, oldest first.
    std::vector<std::string> keptNames() const;
    const std::string& directory() const { return directory_; }

  private:
    void prune() const;

    std::string directory_;
};

}  // namespace vex::hosts
