// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of a kept game: its digests, its header and footer, and the folder that keeps
// the last games and every high score.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hosts/common/replays/replay_shelf.h"
#include "hosts/common/replays/replay_text.h"
#include "hosts/common/replays/sha256.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

namespace fs = std::filesystem;
using test::readFile;

TEST(Sha256, KnownDigestsWhateverThePiecesAreCutAt) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block's padding.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(sha256Hex(c.text), c.digest);
        for (std::size_t piece : {1u, 63u, 65u, 4096u}) {
            Sha256 hash;
            for (std::size_t at = 0; at < c.text.size(); at += piece)
                hash.add(std::string_view(c.text).substr(at, piece));
            EXPECT_EQ(hash.hex(), c.digest) << "in pieces of " << piece;
        }
    }
    // Reading the digest leaves the hash to go on with.
    Sha256 hash;
    hash.add("ab");
    (void)hash.hex();
    hash.add("c");
    EXPECT_EQ(hash.hex(), sha256Hex("abc"));
}

TEST(ReplayText, SettingsRecordAndHeaderRoundTrip) {
    struct Case {
        const char* adapter;
        const char* speed;
        int highScore;
        const char* fields;  // bytes 55 to 73 of the settings file
    };
    const Case cases[] = {
        {"vga", "medium", 1230, "  1230           2m"},
        {"cga", "fast", 0, "                 0f"},
        {"ega", "slow", 32767, " 32767           1s"},
        {"unset", "unset", 0, "                   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ReplaySetup setup;
        setup.adapter = c.adapter;
        setup.speed = c.speed;
        setup.highScore = c.highScore;
        EXPECT_EQ(settingsRecordFields(setup), c.fields);
        const ReplaySetup read = setupFromSettingsRecord(c.fields);
        EXPECT_EQ(read.adapter, c.adapter);
        EXPECT_EQ(read.speed, c.speed);
        EXPECT_EQ(read.highScore, c.highScore);

        setup.number = "250";
        setup.mouse = false;
        setup.clockStart = 23 * 3600 + 59 * 60 + 58;
        ReplayOutcome outcome;
        outcome.players = 2;
        outcome.scores = {1230, 40};
        outcome.gameTime = 312'004'000'001;
        outcome.dumpSha256 = std::string(64, 'a');
        outcome.tonesSha256 = std::string(64, 'b');
        const ReplayFields back = readReplayFields(
            replayHeader(setup, "4.0") + "1.5 tap 1\n312.004000001 quit\n" + replayFooter(outcome));
        EXPECT_TRUE(back.isReplay);
        EXPECT_EQ(back.setup.adapter, c.adapter);
        EXPECT_EQ(back.setup.speed, c.speed);
        EXPECT_EQ(back.setup.highScore, c.highScore);
        EXPECT_EQ(back.setup.number, "250");
        EXPECT_FALSE(back.setup.mouse);
        EXPECT_EQ(back.setup.clockStart, setup.clockStart);
        ASSERT_TRUE(back.outcome);
        EXPECT_EQ(back.outcome->players, 2);
        EXPECT_EQ(back.outcome->scores, outcome.scores);
        EXPECT_EQ(back.outcome->gameTime, outcome.gameTime);
        EXPECT_EQ(back.outcome->dumpSha256, outcome.dumpSha256);
        EXPECT_EQ(back.outcome->tonesSha256, outcome.tonesSha256);
    }
    // An input script of old is no replay and has no outcome.
    const ReplayFields plain =
        readReplayFields("# vexaron input record\nclock 12:00:00\n1 tap 1\n");
    EXPECT_FALSE(plain.isReplay);
    EXPECT_FALSE(plain.outcome);
}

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
    const int games = static_cast<int>(ReplayShelf::kKeptGames) + 3;
    for (int i = 0; i < games; ++i)
        ASSERT_TRUE(shelf.keep(at(2, 10, i / 60, i % 60), i * 10, false,
                               "game " + std::to_string(i) + "\n", error))
            << error;
    // The same second and score twice: both kept.
    ASSERT_TRUE(shelf.keep(at(3, 8, 0, 0), 70, false, "twin a\n", error)) << error;
    ASSERT_TRUE(shelf.keep(at(3, 8, 0, 0), 70, false, "twin b\n", error)) << error;

    const std::vector<std::string> kept = shelf.keptNames();
    ASSERT_EQ(kept.size(), ReplayShelf::kKeptGames + 2);
    EXPECT_EQ(kept[0], "2026-12-01-090000-score-500-high.vexreplay");
    EXPECT_EQ(kept[1], "2026-12-01-090000-score-900-high.vexreplay");
    // The oldest five ordinary games went: games 0 to 4.
    EXPECT_EQ(kept[2], "2026-12-02-100005-score-50.vexreplay");
    EXPECT_EQ(kept[kept.size() - 2], "2026-12-03-080000-score-70-2.vexreplay");
    EXPECT_EQ(kept.back(), "2026-12-03-080000-score-70.vexreplay");
    const fs::path folder = shelf.directory();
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
