// SPDX-License-Identifier: GPL-3.0-or-later
// Hard kills in the middle of a stream of submissions: of the server, and of PostgreSQL.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "scores/scores_fixture.h"

namespace vex::test {
namespace {

// Sends 48 recorded replays from six threads, kills the server or its database partway, and checks
// what survived. Stream collects the ids answered with 201, waitForAnswers times the kill, and
// listed reads the whole board back. The rule under test is that an id once answered with 201 is
// listed exactly once afterwards. Sending all replays again must then end with one entry per
// distinct replay.
constexpr int kReplays = 48;
constexpr int kSenders = 6;

std::vector<std::string> distinctReplays() {
    std::vector<std::string> replays;
    for (int i = 0; i < kReplays; ++i) replays.push_back(recordReplay(i));
    return replays;
}

// Every entry of the board, page by page, as id → how many times listed.
std::map<std::string, int> listed(httplib::Client& client) {
    std::map<std::string, int> seen;
    // A page shorter than the limit of 100 is the last one; a board of exactly 100 entries costs a
    // second, empty page. An error object without "entries" counts as an empty page, so the loop
    // still ends after the failed check.
    for (int offset = 0;; offset += 100) {
        const Reply page =
            get(client, "/api/boards/vga-medium-1p?limit=100&offset=" + std::to_string(offset));
        EXPECT_EQ(page.status, 200) << page.text;
        const auto entries = page.body.value("entries", nlohmann::json::array());
        for (const auto& e : entries) ++seen[e.at("id").get<std::string>()];
        if (entries.size() < 100) return seen;
    }
}

// Sends the replays from several threads until told to stop; keeps the ids answered "accepted".
class Stream {
  public:
    // The threads start here and hold the vector by reference, so the caller's replays must
    // outlive the stream.
    Stream(const std::vector<std::string>& replays, int port) {
        for (int s = 0; s < kSenders; ++s) {
            senders_.emplace_back([this, &replays, port, s] {
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(30, 0);
                // Sender s takes replays s, s + 6, s + 12 and so on, eight each, so no index is
                // sent twice.
                for (std::size_t i = s; i < replays.size(); i += kSenders) {
                    const Reply r = submit(client, replays[i], "Stream");
                    if (r.status == 201) {
                        std::lock_guard lock(mutex_);
                        accepted_.insert(r.body.at("id").get<std::string>());
                    }
                    // Counts finished attempts of any outcome, refusals and failed connections
                    // included, so the count keeps rising while the server or the database is
                    // down.
                    ++answered_;
                }
            });
        }
    }
    ~Stream() { join(); }
    // Gives no signal to stop: it waits until the senders have gone through their shares. The
    // joinable check lets the destructor call it again after a test already has.
    void join() {
        for (auto& t : senders_) {
            if (t.joinable()) t.join();
        }
    }
    int answered() const { return answered_; }
    std::set<std::string> accepted() {
        std::lock_guard lock(mutex_);
        return accepted_;
    }

  private:
    std::mutex mutex_;
    std::set<std::string> accepted_;
    std::atomic<int> answered_{0};
    std::vector<std::thread> senders_;
};

// Gives up silently after 3000 sleeps of 2 ms, about six seconds; the callers' later assertions on
// the accepted ids show whether the kill fell mid-stream.
void waitForAnswers(const Stream& stream, int count) {
    for (int i = 0; i < 3000 && stream.answered() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// SQLite answers a sound file with the single row "ok" and otherwise with rows of problems, which
// are joined here. A failed open gives "cannot open" and a failed prepare an empty string, so
// neither passes for "ok".
std::string integrityCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        result.clear();
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            result += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    // SQLite can hand out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return result;
}

class ScoresReliabilityTest : public ::testing::TestWithParam<ScoresStore::Kind> {};

TEST_P(ScoresReliabilityTest, AKilledServerLosesNoAcceptedEntryAndListsNoneTwice) {
    ScoresStore store(GetParam());
    const auto replays = distinctReplays();
    std::set<std::string> accepted;
    {
        auto args = store.serverArgs();
        args.insert(args.end(), {"--rate", "0"});
        ScoresServer server(args);
        Stream stream(replays, server.port());
        waitForAnswers(stream, kReplays / 3);
        // The kill has to come before join, which would otherwise let the whole stream finish
        // first. The ids are read after join, so answers that arrived just before the kill are
        // counted too.
        server.killHard();
        stream.join();
        accepted = stream.accepted();
    }
    ASSERT_FALSE(accepted.empty()) << "nothing was accepted before the kill";
    ASSERT_LT(accepted.size(), replays.size()) << "the kill came after the stream";

    ScoresServer restarted(store.serverArgs());
    auto client = restarted.client();
    auto seen = listed(*client);
    // A missing id shows up as 0, because operator[] adds it with that value.
    for (const auto& id : accepted) EXPECT_EQ(seen[id], 1) << id;
    // The board may hold more than the accepted ids: an entry can be stored and its answer lost in
    // the kill. Such entries are allowed, but only once each.
    for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;
    if (store.kind() == ScoresStore::Kind::Sqlite) {
        EXPECT_EQ(integrityCheck(store.sqliteFile()), "ok");
    }

    // Whoever got no answer sends again: one entry per replay, and the accepted keep their ids.
    for (const auto& replay : replays) {
        const Reply r = submit(*client, replay, "Again");
        EXPECT_TRUE(r.status == 201 || r.status == 409) << r.text;
    }
    seen = listed(*client);
    // The size is compared before the lookups below, since seen[id] would add a missing id and
    // change it.
    EXPECT_EQ(seen.size(), std::set<std::string>(replays.begin(), replays.end()).size());
    for (const auto& id : accepted) EXPECT_EQ(seen[id], 1) << id;
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoresReliabilityTest,
                         ::testing::Values(ScoresStore::Kind::Sqlite, ScoresStore::Kind::Postgres),
                         [](const auto& info) { return storeName(info.param); });

TEST(ScoresPostgresTest, TheServerRidesOutAKilledDatabase) {
    ScoresStore store(ScoresStore::Kind::Postgres);
    const auto replays = distinctReplays();
    auto args = store.serverArgs();
    args.insert(args.end(), {"--rate", "0"});
    ScoresServer server(args);
    std::set<std::string> accepted;
    {
        Stream stream(replays, server.port());
        waitForAnswers(stream, kReplays / 3);
        store.postgres().killHard();
        // Going from 16 to 24 finished attempts keeps the database away while submissions are
        // still arriving.
        waitForAnswers(stream, kReplays / 2);
        store.postgres().start();
        stream.join();
        accepted = stream.accepted();
    }
    ASSERT_FALSE(accepted.empty());
    ASSERT_LT(accepted.size(), replays.size()) << "no submission met the database away";
    auto client = server.client();
    // The first requests after the restart may still meet connections that died with it.
    Reply health;
    for (int i = 0; i < 50 && health.status != 200; ++i) health = get(*client, "/api/health");
    EXPECT_EQ(health.status, 200) << health.text;
    auto seen = listed(*client);
    for (const auto& id : accepted) EXPECT_EQ(seen[id], 1) << id;
    // Asks the database itself rather than the server: the difference is 0 only when no sha256
    // occurs twice.
    EXPECT_EQ(store.postgres().query("SELECT COUNT(*) - COUNT(DISTINCT sha256) FROM entries"),
              "0\n");
    for (const auto& replay : replays) {
        const Reply r = submit(*client, replay, "Again");
        EXPECT_TRUE(r.status == 201 || r.status == 409) << r.text;
    }
    EXPECT_EQ(listed(*client).size(), std::set<std::string>(replays.begin(), replays.end()).size());
}

}  // namespace
}  // namespace vex::test
