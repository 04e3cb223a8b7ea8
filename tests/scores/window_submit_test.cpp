// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Submit under a virtual X server: a game played there is offered in the F1 menu
// and, chosen, goes to the real server under host.conf's player name; with the server out of
// reach that is one line and the game stays in the replays folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "scores/scores_fixture.h"
#include "support/program_run.h"
#include "support/virtual_display.h"
#include "support/x_tools.h"

namespace vex::test {
namespace {

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

class WindowSubmitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display_.name().empty()) GTEST_SKIP() << "no Xvfb (make test installs it)";
        if (::access("/usr/bin/xdotool", X_OK) != 0)
            GTEST_SKIP() << "no xdotool (make test installs it)";
        fs::create_directories(home_ / ".config" / "vexaron");
    }
    void type(std::vector<std::string> keys, double settle) {
        keys.insert(keys.begin(), {"xdotool", "key", "--delay", "150"});
        toolOutput(display_.name(), keys);
        pause(settle);
    }
    // A window run with host.conf naming `server`: the player starts a game, ends it with Q,
    // opens F1, goes down to the entry after the eight preferences and chooses it.
    RunResult playAndSubmit(const std::string& server) {
        writeFile(home_ / ".config" / "vexaron" / "host.conf",
                  "scores-server = " + server + "\nplayer-name = Window Ace\n");
        writeFile(home_ / "vexaron.dat", settingsRecord());
        GameProcess playing(
            {{"--no-mouse", "--scale", "2", "--settings", "vexaron.dat", "--run-for", "14"},
             {{"DISPLAY", display_.name()},
              {"SDL_VIDEODRIVER", "x11"},
              {"SDL_AUDIODRIVER", "dummy"}},
             home_.path(),
             false});
        const std::string found =
            toolOutput(display_.name(), {"xdotool", "search", "--sync", "--name", "VEXARON"});
        const std::string window = found.substr(0, found.find('\n'));
        EXPECT_FALSE(window.empty()) << "the window never showed";
        toolOutput(display_.name(), {"xdotool", "windowfocus", "--sync", window});
        pause(1.0);
        type({"Return"}, 2.0);
        type({"1"}, 3.0);
        // The game over takes a moment before the game is kept and offered.
        type({"q"}, 4.0);
        type({"F1", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"}, 4.0);
        type({"Escape"}, 0);
        // Had the entry not been there, Return opened another page and the menu, still open,
        // would hold the game still for good.
        EXPECT_TRUE(playing.endsWithin(40000)) << "the run did not end: the menu stayed open";
        return playing.wait();
    }
    // VGA Medium with no high score yet.
    static std::string settingsRecord() {
        return "VEXARON settings: high score, adapter, speed. 4.0    \n     0           2m";
    }
    std::vector<fs::path> kept() const {
        std::vector<fs::path> files;
        const fs::path shelf = home_ / ".local" / "share" / "vexaron" / "replays";
        if (fs::exists(shelf))
            for (const auto& entry : fs::directory_iterator(shelf)) files.push_back(entry.path());
        return files;
    }

    VirtualDisplay display_;
    ScratchDir home_;
};

TEST_F(WindowSubmitTest, TheGameJustPlayedGoesFromTheMenuToTheBoard) {
    ScoresStore store(ScoresStore::Kind::Sqlite);
    ScoresServer server(store.serverArgs());
    const RunResult played = playAndSubmit("http://127.0.0.1:" + std::to_string(server.port()));
    ASSERT_EQ(played.exitStatus, 0) << played.errorText;
    EXPECT_EQ(played.errorText, "");
    ASSERT_EQ(kept().size(), 1u);

    const Reply board = get(*server.client(), "/api/boards/vga-medium-1p");
    ASSERT_EQ(board.status, 200) << board.text;
    ASSERT_EQ(board.body["entries"].size(), 1u) << board.text;
    EXPECT_EQ(board.body["entries"][0].value("name", ""), "Window Ace");
    // What was listed is the game kept on the shelf, byte for byte.
    const Reply listed =
        get(*server.client(), "/api/replays/" + board.body["entries"][0].value("id", ""));
    EXPECT_EQ(listed.text, readFile(kept()[0]));
}

TEST_F(WindowSubmitTest, AServerOutOfReachIsOneLineAndTheGameStaysKept) {
    int port = 0;
    {
        ScoresStore store(ScoresStore::Kind::Sqlite);
        ScoresServer server(store.serverArgs());
        port = server.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const RunResult played = playAndSubmit(url);
    EXPECT_EQ(played.exitStatus, 0) << played.errorText;
    EXPECT_EQ(played.errorLines(), 1) << played.errorText;
    EXPECT_EQ(played.errorText.rfind("vexaron: cannot reach " + url, 0), 0u) << played.errorText;
    EXPECT_NE(played.errorText.find("the game is kept in "), std::string::npos);
    EXPECT_EQ(kept().size(), 1u);
}

}  // namespace
}  // namespace vex::test
