// SPDX-License-Identifier: GPL-3.0-or-later
// Replays in the real window under a virtual X server: a game the player plays is kept and
// replays headless to its own footer, and a replay watched, sought back and forth and paused
// by keys typed on the display shows what the headless run shows at the same game time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/settings/settings.h"
#include "game/settings/settings_file.h"
#include "hosts/common/files/decimal_time.h"
#include "hosts/common/replays/replay_format.h"
#include "hosts/common/replays/sha256.h"
#include "support/program_run.h"
#include "support/virtual_display.h"
#include "support/x_tools.h"

namespace vex::test {
namespace {

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

// A settings file of VGA Medium with no high score yet.
std::string vgaMediumSettings() {
    return settingsRecordText({0, 2, "m"});
}

// Two minutes of a player who starts a game and keeps moving and firing: taps, holds and
// releases at odd moments, so that a jump that lost an input or a held key shows.
std::string twoMinuteReplay() {
    std::string text =
        "# vexaron replay 1\n# program 4.0\n# adapter vga\n# speed medium\n"
        "# high-score 0\n# number 0\n# mouse off\nclock 12:00:00\n0.5 tap enter\n3 tap 1\n";
    const char* actions[] = {"tap space",   "press left", "release left", "tap space",
                             "press right", "tap space",  "release right"};
    int step = 0;
    for (double t = 4.0; t < 118.0; t += 0.173 + 0.05 * (step % 5)) {
        std::ostringstream line;
        line << t << " " << actions[step++ % 7] << "\n";
        text += line.str();
    }
    return text + "120 quit\n";
}

class ReplayWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display_.name().empty()) GTEST_SKIP() << "no Xvfb (make test installs it)";
        if (::access("/usr/bin/xdotool", X_OK) != 0)
            GTEST_SKIP() << "no xdotool (make test installs it)";
    }
    std::vector<std::pair<std::string, std::string>> windowEnvironment() const {
        return {
            {"DISPLAY", display_.name()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
    }
    // The window of a run just started, with the focus.
    void focusWindow() {
        const std::string found =
            toolOutput(display_.name(), {"xdotool", "search", "--sync", "--name", "VEXARON"});
        const std::string window = found.substr(0, found.find('\n'));
        ASSERT_FALSE(window.empty()) << "the window never showed";
        toolOutput(display_.name(), {"xdotool", "windowfocus", "--sync", window});
    }
    void type(std::vector<std::string> keys, double settle = 0.3) {
        keys.insert(keys.begin(), {"xdotool", "key", "--delay", "150"});
        toolOutput(display_.name(), keys);
        pause(settle);
    }
    // The headless run of `replay` to `runFor`, in the set-up its header names: its dump.
    std::string headlessDump(const fs::path& replay, const std::string& runFor,
                             const std::string& name) {
        const fs::path folder = dir() / name;
        fs::create_directories(folder);
        std::vector<std::string> args = {"--headless", "--input",    replay.string(), "--dump",
                                         "dump.txt",   "--tone-log", "tones.csv"};
        if (!runFor.empty()) args.insert(args.end(), {"--run-for", runFor});
        const RunResult run = runGame({args, {}, folder, false});
        EXPECT_EQ(run.exitStatus, 0) << run.errorText;
        return readFile(folder / "dump.txt");
    }
    // A window run of `args` in which the player starts a game, presses `keys` in it and
    // ends it with Q.
    RunResult playAGame(std::vector<std::string> args,
                        std::vector<std::pair<std::string, std::string>> environment,
                        std::vector<std::string> keys) {
        args.insert(args.begin(), {"--no-mouse", "--scale", "2", "--settings", "vexaron.dat"});
        GameProcess playing({args, environment, dir(), false});
        focusWindow();
        pause(1.0);
        type({"Return"}, 2.0);
        type({"1"}, 3.0);
        if (!keys.empty()) type(keys, 0.5);
        type({"q"}, 0);
        return playing.wait();
    }
    const fs::path& dir() const { return scratch_.path(); }

    VirtualDisplay display_;
    ScratchDir scratch_;
};

TEST_F(ReplayWindow, SoughtAndPausedItShowsWhatTheHeadlessRunShows) {
    writeFile(dir() / "game.vexreplay", twoMinuteReplay());
    GameProcess watching({{"--watch", "game.vexreplay", "--scale", "2", "--dump", "shown.txt"},
                          windowEnvironment(),
                          dir(),
                          false});
    focusWindow();
    pause(1.5);
    // To the end and back to the start; 15 s on by three jumps, paused there, and back 5 s
    // while paused: into the first game, from a moment kept on the way. The viewer's keys
    // are game keys too (space fires, the arrows move the base): none may reach the game.
    type({"End"}, 0.5);
    type({"Home"}, 0.5);
    type({"Right", "Right", "Right"}, 0.3);
    type({"space"}, 0.3);
    type({"Left"}, 0.8);
    type({"Escape"}, 0);
    const RunResult watched = watching.wait();
    ASSERT_EQ(watched.exitStatus, 0) << watched.errorText;
    EXPECT_EQ(watched.errorText, "");

    const std::string marker = "vexaron: left the replay at ";
    const std::size_t at = watched.output.find(marker);
    ASSERT_NE(at, std::string::npos) << watched.output;
    const std::string time = watched.output.substr(
        at + marker.size(), watched.output.find(' ', at + marker.size()) - at - marker.size());
    const auto left = hosts::parseSeconds(time);
    ASSERT_TRUE(left) << time;
    // 10 s from the start, and a little more while the keys were typed.
    EXPECT_GE(*left, 10 * platform::kNanosPerSecond);
    EXPECT_LT(*left, 13 * platform::kNanosPerSecond);
    const std::string shown = readFile(dir() / "shown.txt");
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown == headlessDump(dir() / "game.vexreplay", time, "headless"))
        << "the window's screen at " << time << " s differs from the headless run's";
}

TEST_F(ReplayWindow, AGamePlayedIsKeptAndReplaysToItsOwnEnd) {
    writeFile(dir() / "vexaron.dat", vgaMediumSettings());
    const RunResult played =
        playAGame({"--run-for", "20", "--", "250"}, windowEnvironment(),
                  {"space", "Left", "space", "Right", "Right", "space", "space"});
    ASSERT_EQ(played.exitStatus, 0) << played.errorText;
    EXPECT_EQ(played.errorText, "");

    const fs::path shelf = dir() / ".local" / "share" / "vexaron" / "replays";
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(shelf)) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << "one game played, one kept";
    const std::string replay = readFile(kept[0]);
    std::string error;
    const auto fields = hosts::readReplayText(replay, error);
    ASSERT_TRUE(fields) << error;
    ASSERT_TRUE(fields->outcome);
    EXPECT_EQ(fields->header.setup.settings, (StartingSettings{0, 2, "m"}));
    EXPECT_EQ(fields->header.setup.number, "250");
    EXPECT_FALSE(fields->header.setup.mouse);
    // Named by its score, marked when it beat the high score of 0 it started from.
    const std::string name = kept[0].filename().string();
    const int score = fields->outcome->score1;
    EXPECT_NE(name.find("-score-" + std::to_string(score)), std::string::npos) << name;
    EXPECT_EQ(name.find("-high") != std::string::npos, score > 0) << name;

    // Headless, in the set-up it names and with the number it was played with, the replay
    // ends on the screen and the tones its footer holds the digests of, and verifies.
    EXPECT_EQ(hosts::sha256Hex(headlessDump(kept[0], "", "headless")), fields->outcome->dumpSha256);
    EXPECT_EQ(hosts::sha256Hex(readFile(dir() / "headless" / "tones.csv")),
              fields->outcome->tonesSha256);
    const RunResult verified = runGame({{"--verify", kept[0].string()}, {}, dir(), false});
    EXPECT_EQ(verified.exitStatus, 0) << verified.output << verified.errorText;
}

TEST_F(ReplayWindow, AFolderThatCannotBeWrittenIsOneLineAndTheRunGoesOn) {
    const std::string settings = vgaMediumSettings();
    writeFile(dir() / "vexaron.dat", settings);
    // A file where the data folder should be.
    writeFile(dir() / "data", "not a folder\n");
    auto environment = windowEnvironment();
    environment.push_back({"XDG_DATA_HOME", (dir() / "data").string()});
    GameProcess playing(
        {{"--no-mouse", "--scale", "2", "--settings", "vexaron.dat", "--run-for", "16"},
         environment,
         dir(),
         false});
    focusWindow();
    pause(1.0);
    type({"Return"}, 2.0);
    type({"1"}, 3.0);
    type({"q"}, 2.0);
    const RunResult played = playing.wait();
    EXPECT_EQ(played.exitStatus, 0) << played.errorText;
    EXPECT_EQ(played.errorLines(), 1) << played.errorText;
    EXPECT_NE(played.errorText.find("cannot keep the game's replay in"), std::string::npos)
        << played.errorText;
    EXPECT_EQ(readFile(dir() / "data"), "not a folder\n");
    // The game's end saved its high score all the same: the blank field now holds a number.
    const std::string saved = readFile(dir() / "vexaron.dat");
    ASSERT_GE(saved.size(), settings.size());
    EXPECT_EQ(saved.substr(0, settingsHeaderLine().size()), settingsHeaderLine());
    EXPECT_NE(saved.substr(settingsHeaderLine().size(), 6).find_first_of("0123456789"),
              std::string::npos)
        << saved;
}

}  // namespace
}  // namespace vex::test
