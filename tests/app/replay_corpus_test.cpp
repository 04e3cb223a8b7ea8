// SPDX-License-Identifier: GPL-3.0-or-later
// The replays made with this release (tests/replays) must play to the end their footers hold:
// a change that alters any game's course fails here until the corpus is made again on purpose
// (make replays) and NEWS.md says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosts/common/replays/replay_format.h"
#include "support/end_to_end_fixture.h"

namespace vex::test::e2e {
namespace {

const fs::path kCorpus = fs::path(VEX_SOURCE_DIR) / "tests" / "replays";

std::vector<fs::path> corpus() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kCorpus))
        if (entry.path().extension() == ".vexreplay") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ReplayCorpus, EveryReplayVerifies) {
    const std::vector<fs::path> files = corpus();
    ASSERT_FALSE(files.empty()) << "no replays in " << kCorpus;
    for (const fs::path& file : files) {
        const RunResult r = runGame({{"--verify", file.string()}, {}, {}, false});
        EXPECT_EQ(r.exitStatus, 0)
            << file.filename() << " no longer plays to the end it was recorded with:\n"
            << r.output << r.errorText
            << "If the change to the game is meant, run make replays and say why in NEWS.md.";
    }
}

class ReplayCorpusScreen : public EndToEndTest {};

// The footer's scores are each player's, as the attract screen after the game shows them.
TEST_F(ReplayCorpusScreen, TwoPlayersScoresAreThoseTheScreenShows) {
    const fs::path file = kCorpus / "two-players-vga-medium.vexreplay";
    std::string error;
    const auto replay = hosts::readReplayText(readFile(file), error);
    ASSERT_TRUE(replay && replay->outcome) << error;
    const hosts::ReplayOutcome& outcome = *replay->outcome;
    ASSERT_EQ(outcome.players, 2);
    ASSERT_NE(outcome.score1, outcome.score2) << "a game that tells the players apart";
    const std::string before = hosts::formatSeconds9(outcome.gameTime - platform::kNanosPerSecond);
    const RunResult r = runGame({{"--headless", "--input", file.string(), "--run-for", before,
                                  "--dump", path("end.txt").string()},
                                 {},
                                 dir_,
                                 false});
    ASSERT_EQ(r.exitStatus, 0) << r.errorText;
    const Dump shown = dump("end.txt");
    const std::string one = std::to_string(outcome.score1), two = std::to_string(outcome.score2);
    EXPECT_TRUE(dumpShows(shown, 1, 13 - static_cast<int>(one.size()), one, -1)) << one;
    EXPECT_TRUE(dumpShows(shown, 1, 41 - static_cast<int>(two.size()), two, -1)) << two;
}

}  // namespace
}  // namespace vex::test::e2e
