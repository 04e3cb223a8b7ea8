// SPDX-License-Identifier: GPL-3.0-or-later
// Clients that mean harm or are merely broken: each meets a bounded refusal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "scores/scores_fixture.h"

namespace vex::test {
namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Reads what the server sends until it closes the connection or `seconds` pass.
std::string readUntilClosed(int s, int seconds, bool& closed) {
    std::string text;
    closed = false;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    while (Clock::now() < end) {
        pollfd waiting{s, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed = true;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

class ScoresHostileTest : public ::testing::TestWithParam<ScoresStore::Kind> {
  protected:
    ScoresHostileTest() : store_(GetParam()) {}
    std::unique_ptr<ScoresServer> startServer(std::vector<std::string> extra) {
        auto args = store_.serverArgs();
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ScoresServer>(args);
    }
    // `replay` is refused within `within`, its run stopped by `limit`, and the server goes on.
    static void expectStoppedBy(httplib::Client& client, const std::string& replay,
                                const std::string& limit, std::chrono::seconds within) {
        const auto start = Clock::now();
        const Reply r = submit(client, replay, "Costly");
        EXPECT_EQ(r.status, 422) << r.text;
        EXPECT_EQ(r.body.value("error", ""),
                  "does not verify: the replay's run used too much " + limit)
            << r.text;
        EXPECT_LT(Clock::now() - start, within);
        EXPECT_EQ(get(client, "/api/health").status, 200);
    }
    ScoresStore store_;
};

TEST_P(ScoresHostileTest, AnUploadOfNoStatedLengthIsRefusedUnread) {
    auto server = startServer({"--max-body", "65536"});
    const int s = connectTo(server->port());
    ASSERT_GE(s, 0);
    const std::string head =
        "POST /api/replays?name=A HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    ASSERT_EQ(::send(s, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    const std::string chunk = "1000\r\n# vexaron replay 1\n" + std::string(4096 - 19, 'x') + "\r\n";
    std::size_t sent = 0;
    // Far past the limit if the server kept reading; it must stop us long before.
    while (sent < (std::size_t{64} << 20)) {
        const ssize_t n = ::send(s, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    bool closed = false;
    const std::string answer = readUntilClosed(s, 10, closed);
    ::close(s);
    EXPECT_LT(sent, std::size_t{64} << 20) << "the server read on and on";
    EXPECT_EQ(answer.rfind("HTTP/1.1 411 ", 0), 0u) << answer;
    auto client = server->client();
    EXPECT_EQ(get(*client, "/api/health").status, 200);
}

TEST_P(ScoresHostileTest, AClientSilentMidRequestIsDroppedAndOthersAreServed) {
    auto server = startServer({"--threads", "2", "--read-timeout", "1"});
    std::vector<int> slow;
    for (int i = 0; i < 6; ++i) {
        const int s = connectTo(server->port());
        ASSERT_GE(s, 0);
        // Half a request line, then nothing.
        ::send(s, "POST /api/rep", 13, MSG_NOSIGNAL);
        slow.push_back(s);
    }
    const auto start = Clock::now();
    auto client = server->client(20);
    const Reply health = get(*client, "/api/health");
    EXPECT_EQ(health.status, 200);
    // Six slow clients on two threads, one second each: served well within ten.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    for (const int s : slow) {
        bool closed = false;
        readUntilClosed(s, 10, closed);
        EXPECT_TRUE(closed);
        ::close(s);
    }
}

TEST_P(ScoresHostileTest, AReplayThatRunsForHoursIsStoppedByItsTimeLimit) {
    // Eleven game hours take the game under a second to compute: a fifth of one is allowed.
    auto server = startServer({"--verify-seconds", "0.1"});
    std::string replay = recordReplay();
    // The same game, its end moved to eleven hours of game time.
    const auto quit = replay.find(" quit\n");
    ASSERT_NE(quit, std::string::npos) << replay;
    const auto lineStart = replay.rfind('\n', quit) + 1;
    replay.replace(lineStart, quit - lineStart, "39600");
    const auto gameTime = replay.find("# game-time ");
    ASSERT_NE(gameTime, std::string::npos) << replay;
    replay.replace(gameTime, replay.find('\n', gameTime) - gameTime, "# game-time 39600.000000000");
    auto client = server->client();
    expectStoppedBy(*client, replay, "time", std::chrono::seconds(5));
}

// A replay asks for as long a run as a file can: twelve hours of game time, the most a replay
// may have. The EGA game takes over a second of CPU time for that, past the second allowed, and
// the kernel's CPU limit stops it long before the wall clock would.
TEST_P(ScoresHostileTest, AReplayThatWouldRunLongIsStoppedByTheCpuLimitNotTheWallClock) {
    auto server = startServer({"--verify-seconds", "1", "--verify-wall", "300"});
    std::istringstream game(readFile(fs::path(VEX_SOURCE_DIR) / "tests" / "replays" /
                                     "one-player-ega-medium.vexreplay"));
    std::string replay;
    for (std::string line; std::getline(game, line);) {
        // Esc on the attract screen would end the run; without it the demo goes on and on.
        if (line.find(" esc") != std::string::npos) continue;
        if (line.ends_with(" quit")) line = "43000 quit";
        if (line.starts_with("# game-time ")) line = "# game-time 43000.000000000";
        replay += line + "\n";
    }
    auto client = server->client(320);
    expectStoppedBy(*client, replay, "CPU time", std::chrono::seconds(60));
    EXPECT_EQ(submit(*client, recordReplay(), "Next").status, 201);
}

// A replay padded with comments to 15 MB costs its run about twice that in memory: past the
// limit given, which an ordinary replay's run keeps well within (a headless run maps no window
// libraries: it verifies in 12 MB of address space).
TEST_P(ScoresHostileTest, AReplayWhoseRunNeedsMoreMemoryThanAllowedIsRefused) {
#ifdef VEX_SANITIZED_GAME
    GTEST_SKIP() << "the sanitizers reserve far more address space than any limit";
#endif
    auto server = startServer({"--verify-memory", "24", "--max-body", "16000000"});
    const std::string ordinary = recordReplay();
    const auto clock = ordinary.find("\nclock ");
    ASSERT_NE(clock, std::string::npos);
    const auto afterClock = ordinary.find('\n', clock + 1) + 1;
    std::string padding;
    while (padding.size() < 15'000'000) padding += "# " + std::string(98, 'x') + "\n";
    const std::string padded =
        ordinary.substr(0, afterClock) + padding + ordinary.substr(afterClock);

    auto client = server->client();
    expectStoppedBy(*client, padded, "memory", std::chrono::seconds(60));
    EXPECT_EQ(submit(*client, ordinary, "Light").status, 201);
}

TEST_P(ScoresHostileTest, MalformedRequestsGetJsonRefusals) {
    auto server = startServer({});
    const struct {
        const char* what;
        std::string request;
        const char* status;
    } cases[] = {
        {"garbage request line", "\x01\x02\x03 nothing\r\n\r\n", " 400 "},
        {"huge header",
         "GET /api/health HTTP/1.1\r\nConnection: close\r\nX: " + std::string(20000, 'a') +
             "\r\n\r\n",
         " 400 "},
        {"negative length",
         "POST /api/replays?name=A HTTP/1.1\r\nConnection: close\r\nContent-Length: -5\r\n\r\n",
         " 4"},
        {"encoded NUL in the name",
         "POST /api/replays?name=a%00b HTTP/1.1\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx",
         " 400 "},
        {"path outside the API", "GET /../../etc/passwd HTTP/1.1\r\nConnection: close\r\n\r\n",
         " 40"},
    };
    for (const auto& c : cases) {
        const int s = connectTo(server->port());
        ASSERT_GE(s, 0);
        ::send(s, c.request.data(), c.request.size(), MSG_NOSIGNAL);
        bool closed = false;
        const std::string answer = readUntilClosed(s, 10, closed);
        ::close(s);
        EXPECT_NE(answer.find(c.status), std::string::npos) << c.what << ": " << answer;
        EXPECT_EQ(answer.find("root:"), std::string::npos) << c.what;
    }
    auto client = server->client();
    EXPECT_EQ(get(*client, "/api/health").status, 200);
}

// A database that cannot grow (a full disk, a file size limit): a submission is refused with
// the reason, and the server stays up to serve what it has.
TEST(ScoresFullDiskTest, ASubmissionThatCannotBeStoredSaysWhyAndTheServerStaysUp) {
    const ScoresStore store(ScoresStore::Kind::Sqlite);
    // The server inherits a limit that its database reaches with the first long game.
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 56 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::unique_ptr<ScoresServer> server;
    try {
        server = std::make_unique<ScoresServer>(store.serverArgs());
    } catch (...) {
        ::setrlimit(RLIMIT_FSIZE, &old);
        throw;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    auto client = server->client();
    const std::string longGame = readFile(fs::path(VEX_SOURCE_DIR) / "tests" / "replays" /
                                          "eleven-minutes-vga-medium.vexreplay");
    const Reply refused = submit(*client, longGame, "Full");
    EXPECT_EQ(refused.status, 503) << refused.text << server->errorText();
    const std::string error = refused.body.is_object() ? refused.body.value("error", "") : "";
    EXPECT_EQ(error.rfind("database unavailable: SQLite: ", 0), 0u) << refused.text;
    EXPECT_EQ(error.find("rollback"), std::string::npos) << refused.text;
    EXPECT_EQ(get(*client, "/api/health").status, 200) << server->errorText();
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoresHostileTest,
                         ::testing::Values(ScoresStore::Kind::Sqlite, ScoresStore::Kind::Postgres),
                         [](const auto& info) { return storeName(info.param); });

}  // namespace
}  // namespace vex::test
