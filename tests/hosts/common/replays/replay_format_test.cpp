// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/replay_format.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/common/input/input_script.h"
#include "hosts/common/replays/replay_compare.h"

namespace vex::hosts {
namespace {

// Writes a replay as header, events and footer, reads it back, and checks what is refused and how
// two outcomes are compared. The sample functions build the one good replay that the tests use or
// alter in a copy. The damage cases search its text for literal lines, so a changed sample value
// must be changed there as well. Times in an outcome are whole nanoseconds, while the text gives
// seconds.
ReplayHeader sampleHeader() {
    ReplayHeader header;
    header.program = "4.0";
    // In the text these become high-score 1230, adapter vga and speed medium, the lines that the
    // damage cases edit.
    header.setup.settings = {1230, 2, "m"};
    header.setup.number = "30";
    header.setup.mouse = false;
    header.setup.font = "0123456789abcdef";
    // 25205 seconds after midnight, written as clock 07:00:05.
    header.setup.clock = 7 * 3600 + 5;
    return header;
}

ReplayOutcome sampleOutcome() {
    ReplayOutcome outcome;
    outcome.players = 2;
    outcome.score1 = 1230;
    outcome.score2 = 40;
    // Written as 312.004000001 seconds; the final 1 shows that the last nanosecond digit survives
    // the round trip.
    outcome.gameTime = 312'004'000'001;
    outcome.dumpSha256 = std::string(64, 'a');
    outcome.tonesSha256 = std::string(64, 'b');
    // Each checkpoint is its time, the two scores and the tones so far, in rising order of time.
    outcome.checkpoints = {{10'000'000'000, 30, 0, 12}, {20'000'000'000, 60, 40, 99}};
    return outcome;
}

const std::string kEvents = "1.5 tap 1\n3 press left\n312.004000001 quit\n";

// The order matters: an event after the footer makes the reader refuse the replay.
std::string sampleText() {
    return replayHeaderText(sampleHeader()) + kEvents + replayFooterText(sampleOutcome());
}

TEST(ReplayFormatTest, HeaderAndFooterReadBackAsWritten) {
    std::string error;
    const auto replay = readReplayText(sampleText(), error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->header.setup, sampleHeader().setup);
    EXPECT_EQ(replay->header.program, "4.0");
    ASSERT_TRUE(replay->outcome);
    // An empty result means that no field differs.
    EXPECT_FALSE(firstDifference(sampleOutcome(), *replay->outcome));

    // Still an input script for any reader of scripts: the same events, the header's clock.
    const auto script = parseInputScript(sampleText(), "replay", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->clockStart, 7 * 3600 + 5);
    EXPECT_EQ(script->events().size(), 4u);  // the tap is a press and a release
}

TEST(ReplayFormatTest, HardwareBeyondTheMenuChoicesIsKeptAsRead) {
    ReplayHeader header = sampleHeader();
    // The lowest 16-bit number and an adapter number outside the menu's: the reader must hand both
    // back and neither clamp nor refuse them.
    header.setup.settings = {-32768, -9, ""};
    std::string error;
    const auto replay = readReplayText(replayHeaderText(header) + kEvents, error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->header.setup.settings, header.setup.settings);
    EXPECT_FALSE(replay->outcome);  // cut short: no footer
    EXPECT_NE(replayHeaderText(header).find("# speed none\n"), std::string::npos);
}

TEST(ReplayFormatTest, PlainScriptIsNoReplayAndNoError) {
    // Starts with a stale message to prove that the reader clears it. No replay with an empty
    // error means a plain script; no replay with a message means a damaged one.
    std::string error = "left over";
    EXPECT_FALSE(readReplayText("# vexaron input record\nclock 12:00:00\n1 tap 1\n", error));
    EXPECT_EQ(error, "");
}

TEST(ReplayFormatTest, DamagedReplaysAreRefusedWithTheLine) {
    // Works on a copy and changes the first match only. If the wanted text isn't there, find gives
    // npos and replace throws, so a case can't silently test an undamaged replay.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string good = sampleText();
    struct Case {
        std::string text;
        const char* says;
    };
    // Some cases are values that look readable but aren't in the written form: 030 for 30, M for
    // medium, capitals in a digest. High score 40000 is past the 16-bit limit of 32767, and check
    // 5 is refused because it follows check 10.
    const Case cases[] = {
        {replaced(good, "replay 1", "replay 2"), "line 1: replay format 2 is not one"},
        {replaced(good, "replay 1", "replay "), "line 1: bad replay format"},
        {replaced(good, "# adapter vga\n", ""), "the header names no adapter"},
        {replaced(good, "# adapter vga", "# adapter svga"), "line 3: bad adapter 'svga'"},
        {replaced(good, "# speed medium", "# speed M"), "bad speed 'M'"},
        {replaced(good, "# high-score 1230", "# high-score 40000"), "bad high-score"},
        {replaced(good, "# number 30", "# number 030"), "bad number '030'"},
        {replaced(good, "# mouse off", "# mouse off\n# mouse on"), "names mouse twice"},
        {replaced(good, "# font", "# colour 3\n# font"), "bad header line '# colour'"},
        {replaced(replayHeaderText(sampleHeader()), "clock 07:00:05\n", ""),
         "no events after the header"},
        {replaced(good, "# score 2 40\n", ""), "the outcome names no score 2"},
        {replaced(good, "# game-time 312.004000001", "# game-time soon"), "bad outcome line"},
        {replaced(good, "# dump-sha256 aaaa", "# dump-sha256 AAAA"), "bad outcome line"},
        {replaced(good, "# check 20 60", "# check 5 60"), "bad outcome line '# check'"},
        {good + "400 tap 1\n", "an event after the outcome"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(readReplayText(c.text, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Leading spaces and trailing text are ignored, and text that doesn't start with a number gives 0.
// 49.6 rounds to 50, 0.3 becomes 0.5 and not 0, negatives become 0, and 99999 is held at 32767.
TEST(ReplayFormatTest, NumberIsWhatTheGameReadsFromTheCommandLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "0"},    {"0", "0"},         {"-5", "0"},    {"abc 50", "0"},
        {"50", "50"}, {"  49.6 x", "50"}, {"0.3", "0.5"}, {"99999", "32767"},
    };
    for (const auto& [typed, number] : cases) EXPECT_EQ(replayNumber(typed), number) << typed;
}

TEST(ReplayCompareTest, FirstDifferingFieldAndWhenTheRunsParted) {
    const ReplayOutcome expected = sampleOutcome();
    ReplayOutcome got = expected;
    got.score1 = 1220;
    got.dumpSha256 = std::string(64, 'c');
    got.checkpoints[1].score1 = 50;
    // Three things differ, and the score is named because it is compared before the digest. The
    // time comes from the checkpoints: the one at 10 seconds still agrees, so the runs parted by
    // the one at 20.
    auto difference = firstDifference(expected, got);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->field, "score 1");
    EXPECT_EQ(difference->expected, "1230");
    EXPECT_EQ(difference->got, "1220");
    EXPECT_EQ(difference->at, 20'000'000'000);

    // Checkpoints alone differ: they are the field; a run that ended early parts where its
    // checkpoints run out.
    got = expected;
    got.checkpoints[0].tones = 13;
    difference = firstDifference(expected, got);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->field, "check 10");
    EXPECT_EQ(difference->at, 10'000'000'000);
    got = expected;
    // The run now ends at 15 seconds without its second checkpoint. The time reported is 20
    // seconds, that of the first checkpoint missing, not the 15 at which the run ended.
    got.checkpoints.pop_back();
    got.gameTime = 15'000'000'000;
    difference = firstDifference(expected, got);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->field, "game-time");
    EXPECT_EQ(difference->at, 20'000'000'000);

    // A footer without checkpoints compares its fields alone.
    ReplayOutcome bare = expected;
    // The bare outcome is passed as the expected one; the checkpoints that only the other side has
    // don't count as a difference.
    bare.checkpoints.clear();
    EXPECT_FALSE(firstDifference(bare, expected));
}

TEST(ReplayCompareTest, JsonStringsStayJson) {
    EXPECT_EQ(jsonString("a\"b\\c\n\x01\xe9"), "\"a\\\"b\\\\c\\u000a\\u0001\\u00e9\"");
}

}  // namespace
}  // namespace vex::hosts
