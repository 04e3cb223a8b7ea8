// SPDX-License-Identifier: GPL-3.0-or-later
// The game as a client of the real server: --submit and --scores, the server named in host.conf.
#include <gtest/gtest.h>

#include "hosts/common/replays/submission_record.h"
#include "scores/scores_fixture.h"
#include "support/program_run.h"

namespace vex::test {
namespace {

class GameClientTest : public ::testing::Test {
  protected:
    // host.conf in the run's own home (the work folder).
    void writeHostConf(const std::string& text) {
        fs::create_directories(home_ / ".config" / "vexaron");
        writeFile(home_ / ".config" / "vexaron" / "host.conf", text);
    }
    RunResult game(std::vector<std::string> args) {
        return runGame({std::move(args), {}, home_.path(), false});
    }

    // A port nothing listens on: a server started and stopped again.
    static std::string deadUrl() {
        ScoresStore store(ScoresStore::Kind::Sqlite);
        ScoresServer server(store.serverArgs());
        return "http://127.0.0.1:" + std::to_string(server.port());
    }

    ScratchDir home_;
};

TEST_F(GameClientTest, SubmitsUnderHostConfsNameAndPrintsBoards) {
    ScoresStore store(ScoresStore::Kind::Sqlite);
    ScoresServer server(store.serverArgs());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    writeHostConf("scores-server = " + url + "\nplayer-name = ACE\n");
    writeFile(home_ / "game.replay", recordReplay());

    const RunResult sent = game({"--submit", "game.replay"});
    EXPECT_EQ(sent.exitStatus, 0) << sent.errorText;
    EXPECT_EQ(sent.output.rfind("accepted: place 1 on vga-medium-1p (entry ", 0), 0u)
        << sent.output;

    // Without a board it prints vga-medium-1p, where a VGA Medium one-player game goes.
    const RunResult board = game({"--scores"});
    EXPECT_EQ(board.exitStatus, 0) << board.errorText;
    EXPECT_EQ(board.output.rfind("vga-medium-1p\n   1  ", 0), 0u) << board.output;
    EXPECT_NE(board.output.find("  ACE  ("), std::string::npos) << board.output;
    const RunResult other = game({"--scores", "cga-low-2p"});
    EXPECT_EQ(other.exitStatus, 0) << other.errorText;
    EXPECT_EQ(other.output, "cga-low-2p\n  (no entries yet)\n");

    // The command line's server holds over host.conf's.
    writeHostConf("scores-server = " + deadUrl() + "\nplayer-name = ACE\n");
    const RunResult over = game({"--scores-server", url, "--scores"});
    EXPECT_EQ(over.exitStatus, 0) << over.errorText;
    EXPECT_EQ(over.output, board.output);
}

// A game of the replays folder sent from the command line is noted there as sent, as the
// window notes it: no run offers it again; a file from elsewhere leaves the folder alone.
TEST_F(GameClientTest, AKeptGameSentFromTheCommandLineIsNotedAsSent) {
    ScoresStore store(ScoresStore::Kind::Sqlite);
    ScoresServer server(store.serverArgs());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    writeHostConf("scores-server = " + url + "\nplayer-name = ACE\n");
    const fs::path shelf = home_ / ".local" / "share" / "vexaron" / "replays";
    fs::create_directories(shelf);
    writeFile(shelf / "2026-12-24-100000-score-10.vexreplay", recordReplay(1));
    writeFile(shelf / "2026-12-24-110000-score-10.vexreplay", recordReplay(2));
    writeFile(home_ / "elsewhere.vexreplay", recordReplay(2));

    EXPECT_EQ(game({"--submit", "elsewhere.vexreplay"}).exitStatus, 0);
    EXPECT_FALSE(fs::exists(shelf / "submissions.txt"));
    const RunResult sent =
        game({"--submit", (shelf / "2026-12-24-100000-score-10.vexreplay").string()});
    EXPECT_EQ(sent.exitStatus, 0) << sent.errorText;
    EXPECT_EQ(hosts::SubmissionRecord(shelf.string()).unsent(url),
              std::vector<std::string>{(shelf / "2026-12-24-110000-score-10.vexreplay").string()});
}

TEST_F(GameClientTest, AServerOutOfReachIsOneLineAndTheReplayStays) {
    const std::string url = deadUrl();
    writeHostConf("scores-server = " + url + "\nplayer-name = ACE\n");
    const std::string replay = "# vexaron replay 1\n2 tap enter\n";
    writeFile(home_ / "game.replay", replay);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--submit", "game.replay"}, {"--scores"}}) {
        const RunResult r = game(args);
        EXPECT_EQ(r.exitStatus, 1) << args[0];
        EXPECT_EQ(r.errorLines(), 1) << r.errorText;
        EXPECT_EQ(r.errorText.rfind("vexaron: cannot reach " + url, 0), 0u) << r.errorText;
        EXPECT_NE(r.errorText.find("nothing listens there"), std::string::npos) << r.errorText;
        EXPECT_EQ(r.output, "");
    }
    EXPECT_EQ(readFile(home_ / "game.replay"), replay);
}

// What the player must set, or got wrong, is one line before any request.
// The client is a module beside the program, loaded on first use: a copy of the program
// without it, or beside a damaged one, still runs, and each scores command says why it cannot.
TEST_F(GameClientTest, WithoutItsClientModuleEachScoresCommandIsOneLine) {
    ScoresStore store(ScoresStore::Kind::Sqlite);
    ScoresServer server(store.serverArgs());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    writeHostConf("scores-server = " + url + "\nplayer-name = ACE\n");
    const std::string replay = "# vexaron replay 1\n2 tap enter\n";
    writeFile(home_ / "game.replay", replay);
    const fs::path folder = home_ / "bin";
    fs::create_directories(folder);
    fs::copy_file(VEX_BINARY, folder / "vexaron");
    struct Case {
        const char* module;  // what lies beside the copy; nullptr: nothing
        const char* said;
    };
    for (const Case& c : {Case{nullptr, "is missing"}, Case{"not a module\n", "does not load"}}) {
        if (c.module != nullptr) writeFile(folder / "vexaron-scores-client.so", c.module);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--submit", "game.replay"}, {"--scores"}}) {
            const RunResult r = runGame({args, {}, home_.path(), false}, folder / "vexaron");
            EXPECT_EQ(r.exitStatus, 1) << args[0];
            EXPECT_EQ(r.errorLines(), 1) << r.errorText;
            EXPECT_EQ(r.errorText.rfind("vexaron: the high-score client ", 0), 0u) << r.errorText;
            EXPECT_NE(r.errorText.find(c.said), std::string::npos) << r.errorText;
            EXPECT_EQ(r.output, "");
        }
    }
    EXPECT_EQ(readFile(home_ / "game.replay"), replay);
    // The copy plays on all the same: only the scores need the module.
    const RunResult played =
        runGame({{"--headless", "--run-for", "1"}, {}, home_.path(), false}, folder / "vexaron");
    EXPECT_EQ(played.exitStatus, 0) << played.errorText;
}

TEST_F(GameClientTest, AMissingServerOrNameOrAStrayWordIsOneLine) {
    const struct {
        const char* hostConf;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"player-name = ACE\n", {"--submit", "game.replay"}, "no high-score server"},
        {"", {"--scores"}, "no high-score server"},
        {"scores-server = http://127.0.0.1:9\n", {"--submit", "game.replay"}, "no player name"},
        {"scores-server = http://127.0.0.1:9\n", {"--scores", "a", "b"}, "one board's name"},
        {"scores-server = http://127.0.0.1:9\n", {"--scores", "../etc"}, "no board is called"},
        {"scores-server = http://127.0.0.1:9\n", {"--submit", "x", "--scores"}, "one at a time"},
        {"scores-server = garbage\n", {"--scores"}, "'garbage' is not an http://host:port"},
        {"scores-server = 127.0.0.1:8081\n", {"--scores"}, "is not an http://host:port"},
    };
    for (const auto& c : cases) {
        writeHostConf(c.hostConf);
        const RunResult r = game(c.args);
        EXPECT_NE(r.exitStatus, 0) << c.says;
        EXPECT_EQ(r.errorLines(), 1) << r.errorText;
        EXPECT_NE(r.errorText.find(c.says), std::string::npos) << r.errorText;
    }
}

}  // namespace
}  // namespace vex::test
