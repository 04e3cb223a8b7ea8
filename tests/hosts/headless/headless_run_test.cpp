// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/prefs/version.h"
#include "support/program_run.h"

namespace vex::test {
namespace {

// Runs the game headless as a separate process and judges it from outside, by exit status, error
// text and the files it leaves. A test writes an input script into the scratch folder, passes
// options through run(), then reads back the screenshot, dump, tone log, recording or settings
// file. Most runs are awaited to their end; the signal test instead keeps the process in hand, so
// that it can poll its settings file and interrupt it.
class HeadlessRun : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return (scratch_ / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        writeFile(path(name), text);
    }
    // Blocks until the game ends. The scratch folder is its working directory and the empty braces
    // add nothing to its environment.
    RunResult run(const std::vector<std::string>& args) const {
        return runGame({args, {}, scratch_.path(), false});
    }

    ScratchDir scratch_;
    // Must stay declared below scratch_: members are initialised in declaration order, and this
    // one reads the folder's path.
    std::string dir_ = scratch_.path().string() + "/";
};

// Leaves the title screen, takes the menu's first entry, starts a one-player game and plays.
const char* kPlayScript =
    "1 tap space\n"
    "3 tap enter\n"
    "4 tap 1\n"
    "5 tap 1\n"
    "6 press space\n"
    "6.3 release space\n"
    "7 press left\n"
    "8 release left\n"
    "9 tap space\n"
    "9.5 dump DIR/mid.txt\n"
    "12 press pad6\n"
    "14 release pad6\n";

std::string withDir(std::string text, const std::string& dir) {
    // The search restarts at the front after a replacement, so `dir` must not itself contain
    // "DIR/", or the loop would never end.
    for (std::size_t at; (at = text.find("DIR/")) != std::string::npos;) text.replace(at, 4, dir);
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline, and a final newline adds no empty last line, so the line counts
    // below are exact.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(HeadlessRun, WritesScreenshotDumpAndToneLog) {
    write("play.txt", withDir(kPlayScript, dir_));
    RunResult result = run({"--headless", "--settings", path("s.dat"), "--input", path("play.txt"),
                            "--run-for", "16", "--screenshot", path("end.png"), "--dump",
                            path("end.txt"), "--tone-log", path("tones.csv")});
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    EXPECT_EQ(result.errorText, "");

    std::string png = readFile(path("end.png"));
    // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes. Stopping here also keeps the
    // substr calls below within the string.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Width and height are big-endian: 0x0500 is 1280, 0x03c0 is 960. The explicit length 8 is
    // needed because the literal starts with a zero byte.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x05\x00\0\0\x03\xc0", 8));  // 1280 x 960

    // end.txt comes from --dump when the run ends, mid.txt from the script's own dump command at
    // 9.5.
    for (const char* dump : {"end.txt", "mid.txt"}) {
        auto lines = linesOf(readFile(path(dump)));
        ASSERT_FALSE(lines.empty()) << dump;
        // Either screen mode is accepted; the first line names it and decides the count: 1 + 50
        // lines for text, 1 + 200 for graphics.
        if (lines[0] == "text") {
            EXPECT_EQ(lines.size(), 51u) << dump;
        } else {
            EXPECT_EQ(lines[0].rfind("graphics ", 0), 0u) << dump;
            EXPECT_EQ(lines.size(), 201u) << dump;
        }
    }

    auto tones = linesOf(readFile(path("tones.csv")));
    ASSERT_GT(tones.size(), 1u) << "a game was played, so there were tones";
    EXPECT_EQ(tones[0], "requested_s,start_s,frequency_hz,duration_ticks");
    for (std::size_t i = 1; i < tones.size(); ++i) {
        const std::string& row = tones[i];
        ASSERT_EQ(std::count(row.begin(), row.end(), ','), 3) << row;
        std::string requested = row.substr(0, row.find(','));
        // Counts the point as well: "4.250000" has 8 characters with the point at 1, and 8 - 1 =
        // 7.
        EXPECT_EQ(requested.size() - requested.find('.'), 7u) << row;  // 6 decimals
    }
}

TEST_F(HeadlessRun, RecordedRunReplaysByteForByte) {
    write("play.txt", withDir(kPlayScript, dir_));
    RunResult first = run({"--headless", "--settings", path("a.dat"), "--input", path("play.txt"),
                           "--run-for", "20", "--record", path("rec.txt"), "--dump", path("a.txt"),
                           "--tone-log", path("a.csv")});
    ASSERT_EQ(first.exitStatus, 0) << first.errorText;
    // The replay gets no --run-for and its own settings file, so neither the length nor a score
    // saved by the first run is handed to it on the side.
    RunResult replay = run({"--headless", "--settings", path("b.dat"), "--input", path("rec.txt"),
                            "--dump", path("b.txt"), "--tone-log", path("b.csv")});
    ASSERT_EQ(replay.exitStatus, 0) << replay.errorText;
    std::string record = readFile(path("rec.txt"));
    EXPECT_NE(record.find("clock 12:00:00"), std::string::npos);
    EXPECT_EQ(record.find(" tap "), std::string::npos) << "taps are recorded as press and release";
    EXPECT_EQ(readFile(path("a.txt")), readFile(path("b.txt")));
    EXPECT_EQ(readFile(path("a.csv")), readFile(path("b.csv")));
    // The header line alone is 48 bytes, so this rules out two logs that match merely because no
    // tone was played.
    EXPECT_GT(readFile(path("a.csv")).size(), 60u);
}

TEST_F(HeadlessRun, UsageErrorsExitTwoWithOneLine) {
    // Both scripts have a good first line and fail on the second, which is where the ":2:" in the
    // expected messages comes from.
    write("bad.txt", "1 tap space\n2 press shift\n");
    write("back.txt", "2 tap space\n1 tap space\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--headless", "--bogus"}, "vexaron: unknown option --bogus (try --help)\n"},
        {{"--headless", "--run-for"}, "vexaron: option --run-for needs a value\n"},
        {{"--headless", "--input", path("bad.txt")},
         "vexaron: " + path("bad.txt") + ":2: unknown key 'shift'\n"},
        {{"--headless", "--input", path("back.txt")},
         "vexaron: " + path("back.txt") + ":2: time 1 goes backwards\n"},
        {{"--headless", "--input", path("missing.txt")},
         "vexaron: " + path("missing.txt") +
             ": cannot read the input script: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        RunResult result = run(c.arguments);
        EXPECT_EQ(result.exitStatus, 2) << c.arguments[1];
        // Compares the whole text, so an extra line of output fails too.
        EXPECT_EQ(result.errorText, c.message) << c.arguments[1];
    }
}

TEST_F(HeadlessRun, VersionAndUnwritableOutput) {
    RunResult version = run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, std::string("vexaron ") + hosts::kVersion + "\n");

    RunResult result = run({"--headless", "--run-for", "0.5", "--settings", path("s.dat"),
                            "--screenshot", "/nonexistent-dir/shot.png"});
    // Status 1 is for a run that was asked for correctly but could not deliver; usage errors give
    // 2.
    EXPECT_EQ(result.exitStatus, 1);
    // Only the start is fixed, leaving room for a reason after it; the newline count then holds
    // the message to one line.
    EXPECT_EQ(result.errorText.rfind(
                  "vexaron: /nonexistent-dir/shot.png: cannot write the screenshot", 0),
              0u)
        << result.errorText;
    EXPECT_EQ(std::count(result.errorText.begin(), result.errorText.end(), '\n'), 1);
}

// A signal (SIGHUP: the terminal closed) ends the run as cleanly as the player would: the high
// score is saved, and the exit status is the usual 128 + the signal's number. The run waits at
// the first-run menu; its fresh file has the zero score blanked, and a save writes "     0".
TEST_F(HeadlessRun, SignalSavesAndEndsWithItsStatus) {
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sigabbrev_np(number));
        // A file per signal makes each pass a first run. A shared one would already hold the score
        // saved by the pass before, and the blank field awaited below would not be there.
        const std::string settings = path(std::string("s") + sigabbrev_np(number) + ".dat");
        // The run-for only ends a run that missed its signal.
        GameProcess game({{"--headless", "--settings", settings, "--run-for", "20000000"},
                          {},
                          scratch_.path(),
                          false});
        const auto field = [&] {
            const std::string bytes = readFile(settings);
            // A file still shorter than 64 bytes gives an empty string, which equals neither the
            // blank field nor the saved one, so polling simply goes on.
            return bytes.size() < 64 ? std::string() : bytes.substr(54, 10);
        };
        const auto ready = [&] { return field() == std::string(10, ' '); };
        // Gives up after about 10 s (1000 waits of 10 ms). Signalling before the blank field is on
        // disk could hit the process before it is ready to save.
        for (int tries = 0; tries < 1000 && !ready(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(ready()) << "the run never opened its settings file";
        game.signal(number);
        const RunResult run = game.wait();
        EXPECT_EQ(run.killedBy, 0);
        // SIGTERM is 15, so 143; SIGHUP is 1, so 129. The check above tells this exit from a death
        // by the signal itself.
        EXPECT_EQ(run.exitStatus, 128 + number) << run.errorText;
        EXPECT_EQ(run.errorText, "");
        // The score is right-aligned in the first six characters; the other four stay blank.
        EXPECT_EQ(field(), "     0    ");
    }
}

}  // namespace
}  // namespace vex::test
