// SPDX-License-Identifier: GPL-3.0-or-later
// The player's own keys and the options menu in the real window under a virtual X server,
// with keys typed on that display: they go through SDL's events like a player's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/settings/settings_file.h"
#include "hosts/common/picture/png_writer.h"
#include "support/program_run.h"
#include "support/virtual_display.h"
#include "support/x_tools.h"

namespace vex::test {
namespace {

constexpr std::uint32_t kMenuInk = 0xFFFF55;

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

// The longest run of menu-coloured pixels in any one row: the menu's frame is far wider than
// anything the game draws in that colour.
int longestInkRun(const hosts::RgbImage& image) {
    int longest = 0;
    for (int y = 0; y < image.height; ++y) {
        int run = 0;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
            const std::uint32_t colour = std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
            run = colour == kMenuInk ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

hosts::RgbImage rowOf(const hosts::RgbImage& image, int y) {
    if (y < 0 || y >= image.height) return {};
    const auto from = image.rgb.begin() + static_cast<std::ptrdiff_t>(y) * image.width * 3;
    return {image.width, 1, std::vector<std::uint8_t>(from, from + image.width * 3)};
}

// What the record says reached the game, without the times and the clock line.
std::vector<std::string> keysRecorded(const fs::path& record) {
    std::istringstream lines(readFile(record));
    std::vector<std::string> keys;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" press ") != std::string::npos ||
            line.find(" release ") != std::string::npos)
            keys.push_back(line.substr(line.find(' ') + 1));
    return keys;
}

class WindowRunKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display_.name().empty()) GTEST_SKIP() << "no Xvfb (make test installs it)";
        for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/xwd"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << "no " << tool << " (make test installs it)";
    }
    // The window run with `hostConf`, past the first-run menu, and its window given the focus.
    void start(const std::string& hostConf, double runFor,
               std::vector<std::pair<std::string, std::string>> environment = {}) {
        writeFile(dir() / "vexaron.dat",
                  settingsHeaderLine() + "     0" + std::string(10, ' ') + " 2m");
        fs::create_directories(dir() / "config" / "vexaron");
        writeFile(conf(), hostConf);
        launch({"--run-for", std::to_string(runFor), "--no-mouse", "--settings", "vexaron.dat",
                "--record", "record.txt", "--tone-log", "tones.csv"},
               std::move(environment));
    }
    // The window run with `args`, and its window given the focus.
    void launch(std::vector<std::string> args,
                std::vector<std::pair<std::string, std::string>> environment = {}) {
        environment.insert(environment.end(), {{"DISPLAY", display_.name()},
                                               {"SDL_VIDEODRIVER", "x11"},
                                               {"SDL_AUDIODRIVER", "dummy"},
                                               {"XDG_CONFIG_HOME", (dir() / "config").string()}});
        game_.emplace(RunRequest{std::move(args), environment, dir(), false});
        const std::string found =
            toolOutput(display_.name(), {"xdotool", "search", "--sync", "--name", "VEXARON"});
        window_ = found.substr(0, found.find('\n'));
        ASSERT_FALSE(window_.empty()) << "the window never showed";
        toolOutput(display_.name(), {"xdotool", "windowfocus", "--sync", window_});
    }
    // Keys typed on the display, to the window that has the focus.
    void type(std::vector<std::string> keys) {
        keys.insert(keys.begin(), {"xdotool", "key", "--delay", "60"});
        toolOutput(display_.name(), keys);
        pause(0.3);
    }
    hosts::RgbImage look(const std::string& name) {
        auto picture = xwdPicture(toolOutput(display_.name(), {"xwd", "-silent", "-id", window_}));
        if (!picture) {
            ADD_FAILURE() << "no picture of the window for " << name;
            return {};
        }
        // Kept beside the test binary, to be looked at.
        const fs::path kept = fs::path(VEX_BINARY).parent_path() / "test-pictures";
        fs::create_directories(kept);
        std::string error;
        EXPECT_TRUE(hosts::writePng((kept / (name + ".png")).string(), *picture, error)) << error;
        return *picture;
    }
    const fs::path& dir() const { return scratch_.path(); }
    fs::path conf() const { return dir() / "config" / "vexaron" / "host.conf"; }

    VirtualDisplay display_;
    ScratchDir scratch_;
    std::optional<GameProcess> game_;
    std::string window_;
};

// Fire bound to the left Ctrl alone: Ctrl fires (the fire sweep starts at 900 Hz in the tone
// log) and reaches the game as the space bar, and the space bar no longer does anything.
TEST_F(WindowRunKeys, AKeyBoundToFireFires) {
    start("bind-fire = lctrl\n", 12);
    pause(0.5);
    type({"Return"});
    pause(1.5);
    type({"1"});
    pause(3.5);
    type({"space"});
    pause(1.5);
    type({"Control_L"});
    pause(1.5);
    type({"Control_L"});
    const RunResult run = game_->wait();
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    EXPECT_EQ(run.errorText, "");

    int sweeps = 0;
    std::istringstream tones(readFile(dir() / "tones.csv"));
    for (std::string line; std::getline(tones, line);) {
        double requested = 0, begins = 0, ticks = 0;
        int hz = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf,%d,%lf", &requested, &begins, &hz, &ticks) == 4)
            sweeps += hz == 900;
    }
    EXPECT_EQ(sweeps, 2) << readFile(dir() / "tones.csv");
    const std::vector<std::string> keys = keysRecorded(dir() / "record.txt");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "press space"), 2)
        << readFile(dir() / "record.txt");
    for (const std::string& key : keys) EXPECT_EQ(key.find("key:1d"), std::string::npos) << key;
}

// Right held through a pause the player takes with P: the game never sees it let go, so the
// record holds one press and one release, and the record played back headless sounds exactly
// as the window run did.
TEST_F(WindowRunKeys, AKeyHeldThroughAPauseIsStillHeldAfterIt) {
    start("", 10);
    pause(0.5);
    type({"Return"});
    pause(1.5);
    type({"1"});
    pause(3.5);
    toolOutput(display_.name(), {"xdotool", "keydown", "Right"});
    pause(0.4);
    type({"p"});
    pause(1.0);
    type({"p"});
    pause(0.6);
    toolOutput(display_.name(), {"xdotool", "keyup", "Right"});
    const RunResult run = game_->wait();
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;

    EXPECT_EQ(keysRecorded(dir() / "record.txt"),
              (std::vector<std::string>{"press enter", "release enter", "press 1", "release 1",
                                        "press right", "release right"}))
        << readFile(dir() / "record.txt");
    fs::create_directories(dir() / "replay");
    writeFile(dir() / "replay" / "vexaron.dat",
              settingsHeaderLine() + "     0" + std::string(10, ' ') + " 2m");
    const RunResult replay = runGame({{"--headless", "--no-mouse", "--settings", "vexaron.dat",
                                       "--input", "../record.txt", "--tone-log", "tones.csv"},
                                      {},
                                      dir() / "replay",
                                      false});
    ASSERT_EQ(replay.exitStatus, 0) << replay.errorText;
    EXPECT_EQ(readFile(dir() / "replay" / "tones.csv"), readFile(dir() / "tones.csv"));
}

// F1 opens the menu over the picture; the arrows and Enter switch the CRT look on at once, a
// click mutes, Fire gets a new key, Esc closes it; not one of those keys or clicks reaches the
// game, and host.conf keeps what was changed.
TEST_F(WindowRunKeys, TheMenuIsDrawnAndDrivenByKeysAndNoneOfThemReachTheGame) {
    start("", 7);
    pause(1.5);
    const hosts::RgbImage before = look("menu-before");
    type({"F1"});
    const hosts::RgbImage open = look("menu-open");
    type({"Down", "Down", "Down", "Down", "Return"});
    const hosts::RgbImage crt = look("menu-crt-on");
    // A click on the third line, Mute: found from the frame, which is one font pixel thick and
    // one in from the menu's edge; lines are ten font pixels apart, four in from the edge.
    int frameTop = 0, thickness = 0;
    for (int y = 0; y < crt.height && thickness == 0; ++y) {
        if (longestInkRun(rowOf(crt, y)) < crt.width / 3) continue;
        frameTop = y;
        while (longestInkRun(rowOf(crt, frameTop + thickness)) >= crt.width / 3) ++thickness;
    }
    ASSERT_GT(thickness, 0) << "no menu";
    const int muteMiddle = frameTop - thickness + (4 + 2 * 10 + 4) * thickness;
    toolOutput(display_.name(),
               {"xdotool", "mousemove", "--window", window_, std::to_string(crt.width / 2),
                std::to_string(muteMiddle), "click", "1"});
    pause(0.3);
    look("menu-muted");
    // From Mute, where the click left the choice, down to Keys.
    type({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    const hosts::RgbImage keysPage = look("menu-keys");
    // Fire gets X; then S is refused, sound has it.
    type({"Down", "Down", "Down", "Down", "Return", "x"});
    type({"Return", "s"});
    look("menu-refused");
    type({"Escape", "Escape"});
    const hosts::RgbImage closed = look("menu-closed");
    const RunResult run = game_->wait();
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;

    EXPECT_LT(longestInkRun(before), 100);
    EXPECT_GT(longestInkRun(open), before.width / 3);
    EXPECT_GT(longestInkRun(keysPage), before.width / 3);
    EXPECT_LT(longestInkRun(closed), 100);
    // The CRT look changed the picture around the menu at once.
    ASSERT_EQ(crt.rgb.size(), open.rgb.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < crt.rgb.size() / 8; ++i) changed += crt.rgb[i] != open.rgb[i];
    EXPECT_GT(changed, crt.rgb.size() / 80);
    EXPECT_NE(closed.rgb, before.rgb);

    EXPECT_EQ(keysRecorded(dir() / "record.txt"), std::vector<std::string>{})
        << readFile(dir() / "record.txt");
    EXPECT_EQ(readFile(dir() / "record.txt").find("mouse-"), std::string::npos);
    const std::string kept = readFile(conf());
    EXPECT_NE(kept.find("crt = on\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("mute = on\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("bind-fire = x\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("bind-sound = s\n"), std::string::npos) << kept;
}

// The window's picture is drawn where the window shows it, and dimmed and drawn over there:
// on the first-run menu, which stands still, the options menu dims exactly what was shown
// (but for the menu's box), and closing it shows exactly the picture from before again.
TEST_F(WindowRunKeys, TheMenuDimsThePictureShownAndClosedLeavesItAsItWas) {
    fs::create_directories(dir() / "config" / "vexaron");
    launch({"--run-for", "8", "--no-mouse", "--settings", "none.dat"});
    pause(1.5);
    const hosts::RgbImage before = look("first-run-menu");
    type({"F1"});
    const hosts::RgbImage open = look("first-run-menu-options");
    type({"Escape"});
    const hosts::RgbImage closed = look("first-run-menu-closed");
    ASSERT_EQ(open.rgb.size(), before.rgb.size());
    ASSERT_EQ(closed.rgb.size(), before.rgb.size());
    EXPECT_TRUE(closed.rgb == before.rgb) << "the picture after the menu differs from before it";
    // Outside the menu's box (its ink's columns and rows, and a margin), each pixel at half.
    int left = open.width, right = 0, top = open.height, bottom = 0;
    for (int y = 0; y < open.height; ++y)
        for (int x = 0; x < open.width; ++x) {
            const std::uint8_t* p = &open.rgb[(static_cast<std::size_t>(y) * open.width + x) * 3];
            if ((std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2]) != kMenuInk) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_LT(left, right) << "no menu";
    int lit = 0, wrong = 0;
    for (int y = 0; y < open.height; ++y)
        for (int x = 0; x < open.width; ++x) {
            if (x >= left - 40 && x <= right + 40 && y >= top - 40 && y <= bottom + 40) continue;
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = (static_cast<std::size_t>(y) * open.width + x) * 3 + c;
                lit += before.rgb[at] > 1;
                wrong += open.rgb[at] != before.rgb[at] >> 1;
            }
        }
    EXPECT_GT(lit, 1000) << "too little shown around the menu to tell";
    EXPECT_EQ(wrong, 0) << "of " << lit << " lit channels around the menu";
    game_->signal(SIGTERM);
}

// F12 prints where the picture went; the folder's name comes from the environment, and its
// control bytes are shown escaped on the one line.
TEST_F(WindowRunKeys, TheScreenshotsPathIsPrintedEscaped) {
    const std::string folder = (dir() / "pics\x1b]0;owned\x07\nnext").string();
    start("", 3, {{"XDG_PICTURES_DIR", folder}});
    pause(1);
    type({"F12"});
    const RunResult run = game_->wait();
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    EXPECT_EQ(run.output.rfind("vexaron: screenshot " + dir().string() +
                                   "/pics\\x1b]0;owned\\x07\\x0anext/vexaron/",
                               0),
              0u)
        << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder + "/vexaron"));
}

// F12 with no pictures folder named: the picture goes to the data home's folder, made for it,
// and never to the folder the game was started in.
TEST_F(WindowRunKeys, AScreenshotWithNoPicturesFolderGoesToTheDataHome) {
    start("", 4);
    pause(1.5);
    type({"F12"});
    const RunResult run = game_->wait();
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    const fs::path shots = dir() / ".local" / "share" / "vexaron" / "screenshots";
    std::vector<fs::path> saved;
    if (fs::is_directory(shots))
        for (const auto& entry : fs::directory_iterator(shots)) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u) << run.output;
    EXPECT_EQ(saved[0].extension(), ".png");
    EXPECT_NE(run.output.find(saved[0].string()), std::string::npos) << run.output;
    for (const auto& entry : fs::directory_iterator(dir()))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();
}

}  // namespace
}  // namespace vex::test
