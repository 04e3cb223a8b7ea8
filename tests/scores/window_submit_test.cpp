// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Submit under a virtual X server: a game played there is offered in the F1 menu
// and, chosen, goes to the real server under host.conf's player name; with the server out of
// reach that is one line and the game stays in the replays folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "hosts/common/replays/submission_record.h"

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
    // A window run of `runFor` seconds of game time with host.conf naming `server`, its window
    // given the focus.
    GameProcess& startWindow(const std::string& server, const std::string& runFor) {
        writeFile(home_ / ".config" / "vexaron" / "host.conf",
                  "scores-server = " + server + "\nplayer-name = Window Ace\n");
        writeFile(home_ / "vexaron.dat", settingsRecord());
        GameProcess& playing = playing_.emplace(RunRequest{
            {"--no-mouse", "--scale", "2", "--settings", "vexaron.dat", "--run-for", runFor},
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
        return playing;
    }
    // F1, down to the entry after the eight preferences, chosen.
    void chooseEntryAfterPreferences(double settle) {
        type({"F1", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"},
             settle);
    }
    // The player starts a game, ends it with Q, and chooses the entry after the preferences.
    RunResult playAndSubmit(const std::string& server) {
        GameProcess& playing = startWindow(server, "14");
        type({"Return"}, 2.0);
        type({"1"}, 3.0);
        // The game over takes a moment before the game is kept and offered.
        type({"q"}, 4.0);
        chooseEntryAfterPreferences(4.0);
        type({"Escape"}, 0);
        // Had the entry not been there, Return opened another page and the menu, still open,
        // would hold the game still for good.
        EXPECT_TRUE(playing.endsWithin(40000)) << "the run did not end: the menu stayed open";
        return playing.wait();
    }
    // No game played: the player chooses the entry after the preferences, then closes the menu.
    RunResult chooseFirstOffer(const std::string& server) {
        GameProcess& playing = startWindow(server, "4");
        chooseEntryAfterPreferences(6.0);
        type({"Escape", "Escape"}, 0);
        EXPECT_TRUE(playing.endsWithin(40000)) << "the run did not end: the menu stayed open";
        return playing.wait();
    }
    fs::path shelf() const { return home_ / ".local" / "share" / "vexaron" / "replays"; }
    // Games an earlier run kept: three, the last of them noted as taken by `server` already.
    std::vector<std::string> keptEarlier(const std::string& server) {
        fs::create_directories(shelf());
        std::vector<std::string> games;
        for (int variant = 1; variant <= 3; ++variant) {
            games.push_back(recordReplay(variant));
            writeFile(
                shelf() / ("2026-12-2" + std::to_string(variant) + "-100000-score-10.vexreplay"),
                games.back());
        }
        writeFile(shelf() / "submissions.txt",
                  hosts::SubmissionRecord::idOf(games[2]) + " " + server + " accepted\n");
        return games;
    }
    // VGA Medium with no high score yet.
    static std::string settingsRecord() {
        return "VEXARON settings: high score, adapter, speed. 4.0    \n     0           2m";
    }
    std::vector<fs::path> kept() const {
        std::vector<fs::path> files;
        // The games, not the note of what the server answered beside them.
        if (fs::exists(shelf()))
            for (const auto& entry : fs::directory_iterator(shelf()))
                if (entry.path().extension() == ".vexreplay") files.push_back(entry.path());
        return files;
    }

    VirtualDisplay display_;
    ScratchDir home_;
    std::optional<GameProcess> playing_;
};

TEST_F(WindowSubmitTest, TheGameJustPlayedGoesFromTheMenuToTheBoard) {
    ScoresStore store(ScoresStore::Kind::Sqlite);
    ScoresServer server(store.serverArgs());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    const RunResult played = playAndSubmit(url);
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
    // Its answer is noted beside it: no later run offers it again.
    EXPECT_TRUE(hosts::SubmissionRecord(shelf().string()).unsent(url).empty());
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

TEST_F(WindowSubmitTest, GamesEarlierRunsKeptUnsentGoFromTheMenuOnceEach) {
    ScoresStore store(ScoresStore::Kind::Sqlite);
    ScoresServer server(store.serverArgs());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    const std::vector<std::string> games = keptEarlier(url);

    const RunResult sent = chooseFirstOffer(url);
    ASSERT_EQ(sent.exitStatus, 0) << sent.errorText;
    EXPECT_EQ(sent.errorText, "");
    // The two never sent are listed, once each; the one noted as taken was not sent again.
    const Reply board = get(*server.client(), "/api/boards/vga-medium-1p");
    ASSERT_EQ(board.status, 200) << board.text;
    std::vector<std::string> listed;
    for (const auto& entry : board.body["entries"]) listed.push_back(entry.value("id", ""));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = {hosts::SubmissionRecord::idOf(games[0]),
                                         hosts::SubmissionRecord::idOf(games[1])};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << board.text;
    EXPECT_TRUE(hosts::SubmissionRecord(shelf().string()).unsent(url).empty());

    // The next run offers nothing more to send: the same keys open the table, and the note is
    // never written again.
    struct stat before {};
    ::stat((shelf() / "submissions.txt").c_str(), &before);
    const RunResult again = chooseFirstOffer(url);
    EXPECT_EQ(again.exitStatus, 0) << again.errorText;
    EXPECT_EQ(again.errorText, "");
    struct stat after {};
    ::stat((shelf() / "submissions.txt").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the unsent games were offered again";
    EXPECT_EQ(get(*server.client(), "/api/boards/vga-medium-1p").body["entries"].size(), 2u);
}

TEST_F(WindowSubmitTest, UnsentGamesStayUnsentWhenTheServerIsOutOfReach) {
    int port = 0;
    {
        ScoresStore store(ScoresStore::Kind::Sqlite);
        ScoresServer server(store.serverArgs());
        port = server.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    keptEarlier(url);
    const std::string note = readFile(shelf() / "submissions.txt");
    const RunResult sent = chooseFirstOffer(url);
    EXPECT_EQ(sent.exitStatus, 0) << sent.errorText;
    EXPECT_EQ(sent.errorLines(), 1) << sent.errorText;
    EXPECT_EQ(sent.errorText.rfind("vexaron: cannot reach " + url, 0), 0u) << sent.errorText;
    EXPECT_NE(sent.errorText.find("2 games stay unsent in "), std::string::npos) << sent.errorText;
    EXPECT_EQ(readFile(shelf() / "submissions.txt"), note);
    EXPECT_EQ(hosts::SubmissionRecord(shelf().string()).unsent(url).size(), 2u);
}

}  // namespace
}  // namespace vex::test
