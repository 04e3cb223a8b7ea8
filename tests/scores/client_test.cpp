// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line client against the real server.
#include <gtest/gtest.h>

#include "scores/scores_fixture.h"

namespace vex::test {
namespace {

// Runs the scores program as a client and checks its exit status, output and error text. The
// parameterized test goes through submitting, resubmitting, listing and a refusal in one sequence
// against a live server, once for each kind of store. The offline and usage tests don't depend on
// the store, so they are plain tests that run once. Status 0 means done, 1 a refusal or a server
// out of reach, and 2 a wrong command line.
class ScoresClientTest : public ::testing::TestWithParam<ScoresStore::Kind> {};

TEST_P(ScoresClientTest, SubmitsAReplayFileAndPrintsTheBoard) {
    ScoresStore store(GetParam());
    // Declared after the store, so the server is destroyed before the store it was started on.
    ScoresServer server(store.serverArgs());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    ScratchDir dir;
    const fs::path file = dir / "game.replay";
    writeFile(file, recordReplay());

    const Ran sent = runScoresProgram({"--submit", file, "--name", "ACE", "--server", url});
    EXPECT_EQ(sent.status, 0) << sent.errors;
    // rfind(text, 0) matches only at the start of the output, so the check stops short of the
    // entry's number, which may vary.
    EXPECT_EQ(sent.output.rfind("accepted: place 1 on vga-medium-1p (entry ", 0), 0u)
        << sent.output;
    // Sending the same file again is not an error: the status stays 0, and the answer gives the
    // place already held.
    const Ran again = runScoresProgram({"--submit", file, "--name", "ACE", "--server", url});
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.output.rfind("already listed: place 1 on vga-medium-1p", 0), 0u)
        << again.output;

    const Ran board = runScoresProgram({"--scores", "vga-medium-1p", "--server", url});
    EXPECT_EQ(board.status, 0) << board.errors;
    EXPECT_NE(board.output.find("   1  "), std::string::npos) << board.output;
    EXPECT_NE(board.output.find("  ACE  "), std::string::npos) << board.output;

    // The refusal must reach the error output with the server's reason, and with status 1, not the
    // 2 of a usage error.
    writeFile(dir / "bad.replay", withWrongScore(recordReplay(40)));
    const Ran refused = runScoresProgram(
        {"--submit", (dir / "bad.replay").string(), "--name", "ACE", "--server", url});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors.rfind("vexaron-scores: refused: does not verify: score 1", 0), 0u)
        << refused.errors;
}

TEST(ScoresClientOfflineTest, AServerOutOfReachIsOneLineAndTheFileStays) {
    ScratchDir dir;
    const fs::path file = dir / "game.replay";
    // The header line alone will do, as no server gets to verify this file.
    writeFile(file, "# vexaron replay 1\n");
    // A port nothing listens on: a server started and stopped again.
    int port = 0;
    {
        ScoresStore store(ScoresStore::Kind::Sqlite);
        ScoresServer server(store.serverArgs());
        // The port outlives the block, while the server ends with it, so later connections find no
        // listener.
        port = server.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const Ran sent = runScoresProgram({"--submit", file, "--name", "ACE", "--server", url});
    EXPECT_EQ(sent.status, 1);
    EXPECT_EQ(sent.errors.rfind("vexaron-scores: cannot reach " + url, 0), 0u) << sent.errors;
    EXPECT_NE(sent.errors.find("is kept; send it again later"), std::string::npos);
    EXPECT_TRUE(fs::exists(file));
    const Ran board = runScoresProgram({"--scores", "vga-medium-1p", "--server", url});
    EXPECT_EQ(board.status, 1);
    // Counting newlines holds the whole error text to one line, where the prefix check above would
    // let more follow.
    EXPECT_EQ(std::count(board.errors.begin(), board.errors.end(), '\n'), 1) << board.errors;
}

// A client's command line that does not say one whole thing to do is a usage error, before any
// request: a client option alone would otherwise start a server on port 8081.
TEST(ScoresClientUsageTest, AnIncompleteClientCommandIsAUsageError) {
    // Port 0 asks the system for a free port, so a server started by mistake would not collide
    // with one on a fixed port.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--submit", "game.replay"}, "--submit needs --name NAME"},
        {{"--submit", "game.replay", "--name", "A", "--scores", "vga-medium-1p"},
         "--submit and --scores: one at a time"},
        {{"--name", "A", "--port", "0"}, "--name goes with --submit or --scores"},
        {{"--limit", "5", "--port", "0"}, "--limit goes with --submit or --scores"},
        {{"--server", "http://127.0.0.1:9", "--port", "0"}, "--server goes with"},
    };
    for (const auto& c : cases) {
        const Ran r = runScoresProgram(c.args);
        EXPECT_EQ(r.status, 2) << c.says << ": " << r.errors;
        // says need only begin the message: "--server goes with" leaves the rest of that line
        // open.
        EXPECT_EQ(r.errors.rfind(std::string("vexaron-scores: ") + c.says, 0), 0u) << r.errors;
        EXPECT_EQ(r.output, "") << c.says;
    }
}

// storeName puts the store's name into each test's name, so a failure shows which store it ran on.
INSTANTIATE_TEST_SUITE_P(Stores, ScoresClientTest,
                         ::testing::Values(ScoresStore::Kind::Sqlite, ScoresStore::Kind::Postgres),
                         [](const auto& info) { return storeName(info.param); });

}  // namespace
}  // namespace vex::test
