// SPDX-License-Identifier: GPL-3.0-or-later
// Replays end to end: recorded by one run, played and verified by others.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/replays/sha256.h"
#include "support/end_to_end_fixture.h"

namespace vex::test::e2e {
namespace {

// Records one game before each test, then replays it, verifies it or tampers with it to see what
// the program accepts. SetUp leaves the replay's text and its score in members, and the screen
// dump and tone log as files to compare with. Tests edit copies of that text through replaced and
// mostly pass them to verify, which runs the program on them in a process of its own. The answer
// is judged by exit status, by the JSON line on output and by the error text.
class ReplayTest : public EndToEndTest {
  protected:
    // A one-player VGA Medium game with NUMBER 30 that sets the first high score, then Esc
    // on the attract screen; its dump and tone log beside the replay.
    void SetUp() override {
        EndToEndTest::SetUp();
        writeSettings(record("      ", " 2m"));
        const RunResult r =
            run(shootingGame(30) + "30.0 tap esc\n36.0 tap esc\n",
                {"--record", path("game.replay").string(), "--dump", path("played.txt").string(),
                 "--tone-log", path("played.csv").string(), "30"});
        ASSERT_EQ(r.exitStatus, 0) << r.errorText;
        replay_ = readFile(path("game.replay"));
        // The stored high score started blank, so what the file holds now is this game's own
        // score. The tests use it as the score the replay must name.
        highScore_ = std::atoi(settingsBytes(55, 60).c_str());
        // A fatal failure in SetUp keeps the test body from running, so no test works on a replay
        // without a score.
        ASSERT_GT(highScore_, 0);
    }

    // Each call overwrites the same file, so a test can verify many variants in turn, but one at a
    // time.
    RunResult verify(const std::string& text) {
        writeFile(path("check.replay"), text);
        return runGame({{"--verify", path("check.replay").string()}, {}, dir_, false});
    }

    // Only the first occurrence is replaced. When the text is not found the test is marked as
    // failed and the text comes back unchanged, since replace would throw at npos.
    static std::string replaced(std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }

    std::string replay_;
    int highScore_ = 0;
};

TEST_F(ReplayTest, HeaderNamesTheSetUpAndFooterTheOutcome) {
    // rfind from position 0 can match only at the very start, which makes it a test for a prefix.
    EXPECT_EQ(replay_.rfind("# vexaron replay 1\n# program ", 0), 0u) << replay_.substr(0, 80);
    // The newlines on both sides make these whole-line matches: \"# number 30\" would otherwise
    // also be found in \"# number 300\".
    for (const char* line : {"\n# adapter vga\n", "\n# speed medium\n", "\n# high-score 0\n",
                             "\n# number 30\n", "\n# mouse on\n", "\nclock 12:00:00\n",
                             "\n# outcome\n", "\n# players 1\n", "\n# score 2 0\n"})
        EXPECT_NE(replay_.find(line), std::string::npos) << line;
    EXPECT_NE(replay_.find("\n# score 1 " + std::to_string(highScore_) + "\n"), std::string::npos);
    // The digests are those of the files --dump and --tone-log wrote.
    EXPECT_NE(replay_.find("\n# dump-sha256 " + hosts::sha256Hex(readFile(path("played.txt")))),
              std::string::npos);
    EXPECT_NE(replay_.find("\n# tones-sha256 " + hosts::sha256Hex(readFile(path("played.csv")))),
              std::string::npos);
}

TEST_F(ReplayTest, PlaysItsOwnSetUpUnderAForeignSettingsFileAndNumber) {
    // Another player's file: CGA Low with a high score of 0. Neither it nor host.conf changes.
    const fs::path foreign = path("foreign.dat");
    writeFile(foreign, settingsHeaderLine() + record("      ", " 0s"));
    const std::string before = readFile(foreign);
    // The command line gives the number 5 and the CGA file against the replay's 30 and VGA, so a
    // set-up taken from either would show in the comparisons below.
    const RunResult r =
        runGame({{"--headless", "--input", path("game.replay").string(), "--settings",
                  foreign.string(), "--dump", path("replayed.txt").string(), "--tone-log",
                  path("replayed.csv").string(), "5"},
                 {},
                 dir_,
                 false});
    EXPECT_EQ(r.exitStatus, 0) << r.errorText;
    EXPECT_NE(r.errorText.find("plays in its own set-up"), std::string::npos) << r.errorText;
    EXPECT_EQ(readFile(path("replayed.txt")), readFile(path("played.txt")));
    EXPECT_EQ(readFile(path("replayed.csv")), readFile(path("played.csv")));
    EXPECT_EQ(readFile(foreign), before);

    // The same events as a plain script play the foreign set-up: the header made the difference.
    writeFile(path("plain.txt"), replaced(replay_, "# vexaron replay 1", "# events only"));
    const RunResult plain =
        runGame({{"--headless", "--input", path("plain.txt").string(), "--settings",
                  foreign.string(), "--dump", path("plain-dump.txt").string()},
                 {},
                 dir_,
                 false});
    EXPECT_EQ(plain.exitStatus, 0) << plain.errorText;
    // \"cga\" comes from the \" 0s\" record of the foreign file.
    EXPECT_EQ(dump("plain-dump.txt").mode, "cga");
}

TEST_F(ReplayTest, ADamagedHeaderIsABadInputScript) {
    writeFile(path("bad.replay"), replaced(replay_, "# adapter vga", "# adapter svga"));
    const RunResult r =
        runGame({{"--headless", "--input", path("bad.replay").string()}, {}, dir_, false});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.errorLines(), 1) << r.errorText;
    EXPECT_NE(r.errorText.find("bad.replay: line 3: bad adapter 'svga'"), std::string::npos)
        << r.errorText;
}

TEST_F(ReplayTest, VerifiesAndAnswersInOneJsonLine) {
    const RunResult r = verify(replay_);
    EXPECT_EQ(r.exitStatus, 0) << r.errorText;
    EXPECT_EQ(r.errorText, "");
    const std::string& json = r.output;
    // The first newline is also the last character, so the output is exactly one line.
    ASSERT_EQ(json.find('\n'), json.size() - 1) << json;
    EXPECT_EQ(json.rfind("{\"verified\":true,\"format\":1,\"program\":", 0), 0u) << json;
    for (const std::string& part :
         {std::string("\"setup\":{\"adapter\":\"vga\",\"speed\":\"medium\",\"high_score\":0,"
                      "\"number\":30,\"mouse\":true,\"clock\":\"12:00:00\"}"),
          std::string("\"players\":1"), "\"scores\":[" + std::to_string(highScore_) + ",0]"})
        EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
    EXPECT_EQ(json.find("first_difference"), std::string::npos);
}

// Every recorded press of `key`: its line and its time.
std::vector<std::pair<std::string, double>> presses(const std::string& replay,
                                                    const std::string& key) {
    std::vector<std::pair<std::string, double>> out;
    std::istringstream lines(replay);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        // The rest of the line after the first space must equal the event exactly. The time is
        // parsed only for lines that match, so header lines never reach std::stod.
        if (space != std::string::npos && line.substr(space + 1) == "press " + key)
            out.push_back({line, std::stod(line.substr(0, space))});
    }
    return out;
}

TEST_F(ReplayTest, AnEventAMillisecondLaterIsCaughtWhereverItChangesTheRun) {
    // Most shots a millisecond later meet the same poll and change nothing: those verify.
    // The first that changes the run is refused, and no earlier than it happened.
    bool refused = false;
    // Each round starts again from the untouched replay_, so a single press is shifted at a time
    // and a refusal can be put down to it.
    for (const auto& [line, at] : presses(replay_, "space")) {
        char later[32];
        // A press at 12.5 becomes \"12.501 press space\". Nine significant digits still leave
        // seven decimals for times of 10 to 99 seconds, far finer than the shift.
        std::snprintf(later, sizeof later, "%.9g press space", at + 0.001);
        const RunResult r = verify(replaced(replay_, line + "\n", later + std::string("\n")));
        if (r.exitStatus == 0) continue;
        EXPECT_EQ(r.exitStatus, 3) << r.errorText;
        EXPECT_EQ(r.errorLines(), 1) << r.errorText;
        const std::string json = r.output;
        EXPECT_EQ(json.rfind("{\"verified\":false,", 0), 0u) << json;
        // The search starts at first_difference, so a game_time given earlier in the answer is not
        // taken for it. If either is missing the result is npos and the next line stops the test.
        const std::size_t timeAt = json.find("\"game_time\":\"", json.find("first_difference"));
        ASSERT_NE(timeAt, std::string::npos) << json;
        // 13 is the length of the key with its quotes, the colon and the opening quote of the
        // value; std::stod stops at the closing quote.
        EXPECT_GE(std::stod(json.substr(timeAt + 13)), at) << json;
        refused = true;
        break;
    }
    EXPECT_TRUE(refused) << "no shot a millisecond later changed the run";
}

TEST_F(ReplayTest, TamperedReplaysAreRefusedWithTheFirstDifference) {
    const std::string score = "# score 1 " + std::to_string(highScore_) + "\n";
    // The replay is cut at the outcome line, so events and footer together give it back whole.
    // That lets a case drop the footer or put something between the two.
    const std::string footer = replay_.substr(replay_.find("# outcome\n"));
    const std::string events = replay_.substr(0, replay_.find("# outcome\n"));
    const std::size_t timeLine = replay_.find("# game-time ");
    // The time line is taken with its newline, so replacing it leaves the lines around it intact.
    const std::string endTime =
        replay_.substr(timeLine, replay_.find('\n', timeLine) + 1 - timeLine);
    struct Case {
        const char* what;
        std::string text;
        int status;
        std::string says;  // in the JSON answer
    };
    // Status 3 goes with a replay that was played and ended differently from its footer, status 4
    // with text turned down for what it is. The version case puts 0.9 in front of the real
    // version, so the message is matched by its beginning. For the size case, 17 << 20 is 17825792
    // newlines, above the 16777216 bytes of 16 MiB, and the footer is kept so that a missing
    // outcome is not the reason given.
    const Case cases[] = {
        {"a score edited", replaced(replay_, score, "# score 1 9990\n"), 3,
         "\"first_difference\":{\"field\":\"score 1\",\"expected\":\"9990\",\"got\":\"" +
             std::to_string(highScore_) + "\""},
        {"the footer removed", events, 4, "its outcome is missing"},
        {"cut in the middle of a line", replay_.substr(0, replay_.size() / 2), 4,
         "its outcome is missing"},
        {"another version's game", replaced(replay_, "# program ", "# program 0.9"), 4,
         "made by vexaron 0.9"},
        {"an absurd length", replaced(replay_, endTime, "# game-time 99999999.000000000\n"), 4,
         "more than 12 hours"},
        {"an absurd size", events + std::string(17 << 20, '\n') + footer, 4, "bigger than 16 MiB"},
        {"a plain script", "1 tap 1\n2 quit\n", 4, "no replay header"},
        {"a replay that writes files",
         replaced(replay_, "clock 12:00:00\n", "clock 12:00:00\n1 dump x.txt\n"), 4,
         "it writes files"},
    };
    for (const Case& c : cases) {
        const RunResult r = verify(c.text);
        EXPECT_EQ(r.exitStatus, c.status) << c.what << ": " << r.errorText;
        EXPECT_EQ(r.errorLines(), 1) << c.what << ": " << r.errorText;
        // Refusals keep to the form of a success: one JSON line on output, here with one line of
        // error text beside it.
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << c.what << ": " << r.output;
        EXPECT_EQ(r.output.rfind("{\"verified\":false,", 0), 0u) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << ": " << r.output;
    }
}

}  // namespace
}  // namespace vex::test::e2e
