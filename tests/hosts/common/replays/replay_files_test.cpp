// SPDX-License-Identifier: GPL-3.0-or-later
// The folder that keeps the last games and every high score.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hosts/common/replays/replay_shelf.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

namespace fs = std::filesystem;
using test::readFile;

std::tm at(int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(ReplayShelf, KeepsTheLastGamesAndEveryHighScore) {
    const test::ScratchDir scratch;
    const ReplayShelf shelf((scratch.path() / "data" / "replays").string());
    std::string error;
    // Two high scores early on, then more ordinary games than are kept.
    ASSERT_TRUE(shelf.keep(at(1, 9, 0, 0), 500, true, "high 1\n", error)) << error;
    ASSERT_TRUE(shelf.keep(at(1, 9, 0, 0), 900, true, "high 2\n", error)) << error;
    // Replays the player put there under names of their own are theirs, never pruned.
    const fs::path folder = shelf.directory();
    const std::string theirs[] = {"001-first-game.vexreplay", "2026-best.vexreplay"};
    for (const std::string& name : theirs) test::writeFile(folder / name, name);
    const int games = static_cast<int>(ReplayShelf::kKeptGames) + 3;
    for (int i = 0; i < games; ++i)
        ASSERT_TRUE(shelf.keep(at(2, 10, i / 60, i % 60), i * 10, false,
                               "game " + std::to_string(i) + "\n", error))
            << error;
    // The same second and score twice: both kept.
    ASSERT_TRUE(shelf.keep(at(3, 8, 0, 0), 70, false, "twin a\n", error)) << error;
    ASSERT_TRUE(shelf.keep(at(3, 8, 0, 0), 70, false, "twin b\n", error)) << error;

    for (const std::string& name : theirs) {
        ASSERT_TRUE(fs::exists(folder / name)) << name;
        EXPECT_EQ(readFile(folder / name), name);
        fs::remove(folder / name);
    }
    const std::vector<std::string> kept = shelf.keptNames();
    ASSERT_EQ(kept.size(), ReplayShelf::kKeptGames + 2);
    EXPECT_EQ(kept[0], "2026-12-01-090000-score-500-high.vexreplay");
    EXPECT_EQ(kept[1], "2026-12-01-090000-score-900-high.vexreplay");
    // The oldest five ordinary games went: games 0 to 4.
    EXPECT_EQ(kept[2], "2026-12-02-100005-score-50.vexreplay");
    EXPECT_EQ(kept[kept.size() - 2], "2026-12-03-080000-score-70-2.vexreplay");
    EXPECT_EQ(kept.back(), "2026-12-03-080000-score-70.vexreplay");
    EXPECT_EQ(readFile(folder / kept[1]), "high 2\n");
    EXPECT_EQ(readFile(folder / kept.back()), "twin a\n");
    EXPECT_EQ(readFile(folder / kept[kept.size() - 2]), "twin b\n");
    // Nothing half-written is left beside them.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, static_cast<int>(kept.size()));
}

TEST(ReplayShelf, AFolderItCannotWriteIsOneLine) {
    const test::ScratchDir scratch;
    std::string error;
    // A file where the folder should be: neither it nor anything in it can be made.
    test::writeFile(scratch.path() / "data", "not a folder\n");
    const ReplayShelf blocked((scratch.path() / "data" / "replays").string());
    EXPECT_FALSE(blocked.keep(at(1, 9, 0, 0), 10, false, "game\n", error));
    EXPECT_NE(error.find("cannot keep the game's replay in " + blocked.directory()),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(readFile(scratch.path() / "data"), "not a folder\n");
}

}  // namespace
}  // namespace vex::hosts
