// SPDX-License-Identifier: GPL-3.0-or-later
// The API against the real server, the real verifier and a real database, on both backends.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "scores/scores_fixture.h"

namespace vex::test {
namespace {

// Drives the scores server over HTTP and checks its answers: submitting, listing, serving back,
// and refusals for bad input, too many requests or a foreign origin. A parameterised test gets a
// fresh fixture whose store supplies the server's arguments; it starts its servers, talks to them
// through clients, and reads the board back to see what was really stored. Servers started by one
// test share that one store, which is how the last test puts three on one database. The test of a
// port in use stands outside the suite and makes its own stores.
class ScoresServerTest : public ::testing::TestWithParam<ScoresStore::Kind> {
  protected:
    ScoresServerTest() : store_(GetParam()) {}

    // The store's own arguments come first and the test's options follow them. Calling this again
    // in the same test gives another server on the same store.
    std::unique_ptr<ScoresServer> startServer(std::vector<std::string> extra = {}) {
        auto args = store_.serverArgs();
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ScoresServer>(args);
    }

    // A member, while the servers are locals of the test bodies, so a server is gone before the
    // store it was given is destroyed.
    ScoresStore store_;
};

// A failed status is only noted and the test goes on. A reply without "entries" reads as an empty
// board, so where a caller expects emptiness it is the status check that tells a failed request
// from a board with nothing on it.
nlohmann::json boardEntries(httplib::Client& client, const std::string& query = "") {
    const Reply listed = get(client, "/api/boards/vga-medium-1p" + query);
    EXPECT_EQ(listed.status, 200) << listed.text;
    return listed.body.value("entries", nlohmann::json::array());
}

TEST_P(ScoresServerTest, AVerifiedReplayIsListedAndServedBack) {
    auto server = startServer();
    auto client = server->client();
    const std::string replay = recordReplay();

    // The name is sent as a plain e followed by the combining acute accent, bytes CC 81; the
    // listing below must give the single letter C3 A9 instead.
    const Reply accepted = submit(*client, replay, "Ame\xCC\x81lie");
    // Fatal, because at() on the next lines throws when a refused reply lacks the key.
    ASSERT_EQ(accepted.status, 201) << accepted.text << server->errorText();
    const std::string id = accepted.body.at("id");
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(accepted.body.at("board"), "vga-medium-1p");
    EXPECT_EQ(accepted.body.at("rank"), 1);
    ASSERT_TRUE(accepted.body.at("scores").is_array());

    const auto entries = boardEntries(*client);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].at("id"), id);
    EXPECT_EQ(entries[0].at("rank"), 1);
    EXPECT_EQ(entries[0].at("name"), "Am\xC3\xA9lie");  // as normalised
    EXPECT_EQ(entries[0].at("scores"), accepted.body.at("scores"));

    const auto served = client->Get(("/api/replays/" + id).c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    // Compared byte for byte: what is served must be the recording as sent, not one written out
    // anew.
    EXPECT_EQ(served->body, replay);

    const Reply health = get(*client, "/api/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body.at("status"), "ok");
    EXPECT_EQ(health.body.at("database"),
              GetParam() == ScoresStore::Kind::Sqlite ? "sqlite" : "postgresql");
}

TEST_P(ScoresServerTest, BoardsListBestFirstEarlierFirstOnATieAndPage) {
    auto server = startServer();
    auto client = server->client();
    struct Sent {
        std::string id;
        long score;
        int order;
    };
    std::vector<Sent> sent;
    // The replays are recorded with 0, 40, 80 and so on to 200. They must differ from one another,
    // since a repeated replay is refused with 409 and the check on 201 would stop the test.
    for (int variant = 0; variant < 6; ++variant) {
        const Reply accepted =
            submit(*client, recordReplay(variant * 40), "P" + std::to_string(variant));
        ASSERT_EQ(accepted.status, 201) << accepted.text;
        const auto& scores = accepted.body.at("scores");
        // An entry's place is decided by the highest of its scores, so that maximum is what the
        // board's "score" is compared with later.
        sent.push_back(
            {accepted.body.at("id"), *std::max_element(scores.begin(), scores.end()), variant});
    }
    // The list is in order of submission until here, and a stable sort keeps that order among
    // equals. Scores 10, 30, 10 from P0, P1, P2 become P1, P0, P2, which is the tie rule the board
    // must follow; a plain sort could swap P0 and P2.
    std::stable_sort(sent.begin(), sent.end(),
                     [](const Sent& a, const Sent& b) { return a.score > b.score; });

    const auto all = boardEntries(*client, "?limit=100");
    ASSERT_EQ(all.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(all[i].at("id"), sent[i].id) << "place " << i;
        EXPECT_EQ(all[i].at("score"), sent[i].score) << "place " << i;
        EXPECT_EQ(all[i].at("rank"), static_cast<int>(i) + 1);
    }
    // Offset 3 skips places 1 to 3, so the page starts at sent[3] with rank 4: ranks count from
    // the top of the board, not of the page.
    const auto page = boardEntries(*client, "?limit=2&offset=3");
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].at("id"), sent[3].id);
    EXPECT_EQ(page[0].at("rank"), 4);
    EXPECT_EQ(page[1].at("id"), sent[4].id);
    // An offset equal to the number of entries is a valid request with an empty answer, not an
    // error; boardEntries still expects status 200.
    EXPECT_TRUE(boardEntries(*client, "?offset=6").empty());
    // Another board is another table.
    EXPECT_TRUE(get(*client, "/api/boards/cga-low-2p").body.at("entries").empty());
}

TEST_P(ScoresServerTest, TheSameReplayIsOneEntryHoweverOftenAndAtOnce) {
    auto server = startServer();
    const std::string replay = recordReplay();
    constexpr int kSenders = 6;
    // Sized before the threads start, so that each one writes only its own element and no lock is
    // needed. Growing the vector meanwhile would move the elements under them.
    std::vector<Reply> replies(kSenders);
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is shared
        // by reference and outlives the threads, which are joined below.
        senders.emplace_back([&, i] {
            auto client = server->client();
            // The names differ while the replay is the same, so the match must be made on the
            // replay alone.
            replies[i] = submit(*client, replay, "Racer" + std::to_string(i));
        });
    }
    for (auto& t : senders) t.join();

    const int created = static_cast<int>(std::count_if(
        replies.begin(), replies.end(), [](const Reply& r) { return r.status == 201; }));
    EXPECT_EQ(created, 1);
    // The first reply serves whichever sender won, as an accepted answer and a duplicate's both
    // carry the id.
    const std::string id = replies[0].body.value("id", "");
    for (const Reply& r : replies) {
        if (r.status == 201) continue;
        EXPECT_EQ(r.status, 409) << r.text;
        EXPECT_NE(r.body.value("error", "").find("duplicate"), std::string::npos) << r.text;
        // A client that lost its answer learns the entry it made.
        EXPECT_EQ(r.body.value("id", ""), id);
        EXPECT_EQ(r.body.value("rank", 0), 1);
    }
    auto client = server->client();
    EXPECT_EQ(submit(*client, replay, "Later").status, 409);
    EXPECT_EQ(boardEntries(*client).size(), 1u);
}

// One expected refusal: "what" labels the case in failure messages, and "errorStart" needs to
// match only the beginning of the server's error text.
struct Refusal {
    const char* what;
    int status;
    const char* errorStart;
};

TEST_P(ScoresServerTest, RefusedSubmissionsSayWhyAndStoreNothing) {
    // The limit is set low so that the body of 100001 bytes below is exactly one over it.
    auto server = startServer({"--max-body", "100000"});
    auto client = server->client();
    const std::string replay = recordReplay();
    std::string otherVersion = replay;
    const auto program = otherVersion.find("# program ");
    ASSERT_NE(program, std::string::npos) << replay;
    // Replaces the line up to but not including its line break, so the version is the only thing
    // that changes and the lines after it stay whole.
    otherVersion.replace(program, otherVersion.find('\n', program) - program, "# program 9.9");
    // Keeps what stands before the outcome line. Were that line missing, find would give npos and
    // substr the whole replay, and the case would no longer be cut short.
    const std::string cutShort = replay.substr(0, replay.find("# outcome"));

    // The binary bodies are built with an explicit length because they hold zero bytes, at which a
    // plain literal would end. The first literal is split after \x7f since the E that follows is a
    // hex digit and would be read as part of the escape. Status 400 marks a body or name that is
    // unacceptable as it stands, 422 a readable replay whose claimed score does not come out.
    const struct {
        Refusal refusal;
        std::string body;
        std::string name;
    } cases[] = {
        {{"binary", 400, "not a replay"},
         std::string("\x7f"
                     "ELF\0\0\x01\xff",
                     8),
         "A"},
        {{"binary after the header", 400, "not a replay"},
         "# vexaron replay 1\n" + std::string("\0\xff\xfe\x01", 4) + std::string(5000, '\x80'),
         "A"},
        {{"empty", 400, "not a replay"}, "", "A"},
        {{"cut short", 400, "not a replay"}, cutShort, "A"},
        {{"another program version", 400, "not a replay"}, otherVersion, "A"},
        {{"wrong score", 422, "does not verify: score 1"}, withWrongScore(replay), "A"},
        {{"too large", 413, "too large"}, std::string(100001, '#'), "A"},
        {{"no name", 400, "name not allowed"}, replay, ""},
        {{"control in the name", 400, "name not allowed"}, replay, "a\r\nSet-Cookie: x"},
        {{"invisible name", 400, "name not allowed"}, replay, "\xE2\x80\x8B"},
        {{"long name", 400, "name not allowed"}, replay, std::string(17, 'x')},
    };
    for (const auto& c : cases) {
        const Reply refused = submit(*client, c.body, c.name);
        EXPECT_EQ(refused.status, c.refusal.status) << c.refusal.what << ": " << refused.text;
        const std::string error = refused.body.value("error", "");
        // Searching backwards from position 0 can match only at the start, so 0 means the error
        // begins with the expected words; a missing error gives npos and fails.
        EXPECT_EQ(error.rfind(c.refusal.errorStart, 0), 0u)
            << c.refusal.what << ": " << refused.text;
        // Made a std::string first, as comparing two char pointers would compare addresses and not
        // text.
        if (std::string(c.refusal.what) == "wrong score") {
            EXPECT_EQ(refused.body.at("first_difference").at("field"), "score 1");
        }
    }
    EXPECT_TRUE(boardEntries(*client).empty());
    // The refusals did not keep the good replay out.
    EXPECT_EQ(submit(*client, replay, "A").status, 201);
}

// `curl --data-binary @game.vexreplay` labels the body as a form; a long game is still a
// replay, not a form too large to parse.
TEST_P(ScoresServerTest, AReplayIsTakenWhateverTypeItsBodyIsLabelled) {
    auto server = startServer();
    auto client = server->client();
    const std::string longGame = readFile(fs::path(VEX_SOURCE_DIR) / "tests" / "replays" /
                                          "eleven-minutes-vga-medium.vexreplay");
    // 16 << 10 is 16384 bytes. A shorter recording put in its place would pass without trying the
    // long form body, so the size is checked first.
    ASSERT_GT(longGame.size(), 16u << 10);
    const std::string shortGame = recordReplay();
    const struct {
        const std::string* replay;
        const char* type;
    } cases[] = {
        {&longGame, "application/x-www-form-urlencoded"},
        {&shortGame, "application/octet-stream"},
    };
    for (const auto& c : cases) {
        const auto answer = client->Post("/api/replays?name=ACE", *c.replay, c.type);
        ASSERT_TRUE(answer) << c.type;
        EXPECT_EQ(answer->status, 201) << c.type << ": " << answer->body << server->errorText();
        const auto served = client->Get(
            ("/api/replays/" + nlohmann::json::parse(answer->body).value("id", "")).c_str());
        ASSERT_TRUE(served) << c.type;
        EXPECT_EQ(served->body, *c.replay) << c.type;
    }
    // A form upload holds no replay as its body; the refusal says how to send one.
    const auto form = client->Post(
        "/api/replays?name=ACE",
        httplib::MultipartFormDataItems{{"replay", longGame, "game.vexreplay", "text/plain"}});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 400) << form->body;
    EXPECT_NE(form->body.find("--data-binary"), std::string::npos) << form->body;
}

// A second server started on a port in use must not share it: the kernel would hand it half of
// the first one's connections, with a table of its own.
TEST(ScoresServerPortTest, APortInUseIsRefusedNotShared) {
    // Each server has a store of its own, so the port is the only thing they can quarrel over.
    const ScoresStore first(ScoresStore::Kind::Sqlite), second(ScoresStore::Kind::Sqlite);
    ScoresServer running(first.serverArgs());
    auto args = second.serverArgs();
    args.insert(args.end(), {"--port", std::to_string(running.port())});
    try {
        // The constructor is expected to throw, so the next line is reached only if the second
        // server did start. The first must still be running at this point.
        ScoresServer another(args);
        ADD_FAILURE() << "a second server listens on port " << running.port();
    } catch (const std::runtime_error& refused) {
        EXPECT_NE(std::string(refused.what()).find("in use"), std::string::npos) << refused.what();
    }
    // Ports end at 65535, so this one can never be opened; the program must end with status 2.
    const Ran outOfRange = runScoresProgram({"--port", "99999"});
    EXPECT_EQ(outOfRange.status, 2) << outOfRange.errors;
}

TEST_P(ScoresServerTest, ReadsOfUnknownOrMalformedThingsAreRefusedInJson) {
    auto server = startServer();
    auto client = server->client();
    // Names shaped like paths or files get the same 404 as a well-formed id nobody has, while a
    // bad board name or page number gets 400. A limit of 101 is one past the 100 that the paging
    // test uses.
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {"/api/replays/0123456789abcdef", 404},
        {"/api/replays/..%2F..%2Fetc%2Fpasswd", 404},
        {"/api/replays/scores.db", 404},
        {"/api/boards/vga-medium-9p", 400},
        {"/api/boards/vga-medium-1p?limit=101", 400},
        {"/api/boards/vga-medium-1p?limit=-1", 400},
        {"/api/boards/vga-medium-1p?offset=x", 400},
        {"/api/nothing", 404},
    };
    for (const auto& c : cases) {
        const Reply r = get(*client, c.path);
        EXPECT_EQ(r.status, c.status) << c.path << ": " << r.text;
        EXPECT_TRUE(r.body.contains("error")) << c.path << ": " << r.text;
    }
}

TEST_P(ScoresServerTest, SubmissionsBeyondTheRateAreRefused) {
    // A burst of 2 lets the first two submissions through at once, and the third must find nothing
    // left. This holds only while the three come faster than the rate gives one back.
    auto server = startServer({"--rate", "1", "--burst", "2"});
    auto client = server->client();
    // Refused replays count too: the limit is on what an address asks, not what it gets.
    EXPECT_EQ(submit(*client, "x", "A").status, 400);
    EXPECT_EQ(submit(*client, "x", "A").status, 400);
    // A good replay this time, so its content cannot be the reason for the refusal. It is posted
    // through the client directly because the answer's headers are read below.
    const auto limited = client->Post("/api/replays?name=A", recordReplay(), "text/plain");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    // Retry-After counts in seconds, so 60 fits a rate of one submission a minute.
    EXPECT_EQ(limited->get_header_value("Retry-After"), "60");
    EXPECT_NE(limited->body.find("too many requests"), std::string::npos);
    // Reading is not limited.
    EXPECT_EQ(get(*client, "/api/boards/vga-medium-1p").status, 200);
}

TEST_P(ScoresServerTest, OnlyConfiguredOriginsMayCallFromAPage) {
    auto server = startServer({"--allow-origin", "http://127.0.0.1:8080"});
    auto client = server->client();
    const httplib::Headers allowed{{"Origin", "http://127.0.0.1:8080"},
                                   {"Access-Control-Request-Method", "POST"}};
    // Differs from the allowed origin in the port alone, which is enough to make it another
    // origin.
    const httplib::Headers other{{"Origin", "http://127.0.0.1:9999"},
                                 {"Access-Control-Request-Method", "POST"}};

    const auto preflight = client->Options("/api/replays", allowed);
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8080");
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"),
              std::string::npos);

    const auto refusedPreflight = client->Options("/api/replays", other);
    ASSERT_TRUE(refusedPreflight);
    EXPECT_EQ(refusedPreflight->status, 403);
    // Without this header a browser does not let the page go ahead.
    EXPECT_FALSE(refusedPreflight->has_header("Access-Control-Allow-Origin"));

    const auto read = client->Get("/api/boards/vga-medium-1p", allowed);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8080");
    // A form post from another site never reaches the verifier.
    const auto post = client->Post("/api/replays?name=A", other, recordReplay(), "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 403);
    // Programs that send no origin are not browsers and need no permission.
    const auto plain = client->Get("/api/health");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_FALSE(plain->has_header("Access-Control-Allow-Origin"));
    // The post refused with 403 carried a good replay, so an empty board shows that it was turned
    // away before being stored.
    EXPECT_TRUE(boardEntries(*client).empty());
}

TEST_P(ScoresServerTest, ServersSharingADatabaseKeepOneTable) {
    // Started together, they bring the schema up once between them.
    std::vector<std::unique_ptr<ScoresServer>> servers(3);
    // One slot for each thread, written by that thread alone and read after the join.
    std::vector<std::string> failures(servers.size());
    std::vector<std::thread> starting;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // A server that does not start is a failure of this test, not the end of the run.
        starting.emplace_back([&, i] {
            try {
                servers[i] = startServer();
            } catch (const std::exception& error) {
                failures[i] = error.what();
            }
        });
    }
    for (auto& t : starting) t.join();
    // Must stop the test here: a server that failed to start leaves a null pointer, which the
    // senders below would dereference.
    for (const auto& failure : failures) ASSERT_EQ(failure, "");

    const std::string replay = recordReplay();
    std::vector<Reply> replies(servers.size());
    std::vector<std::thread> senders;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // Each copy goes through a different server, so no server can spot the duplicate from its
        // own requests; the shared database has to settle which one is first.
        senders.emplace_back([&, i] {
            auto client = servers[i]->client();
            replies[i] = submit(*client, replay, "Shared");
        });
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(std::count_if(replies.begin(), replies.end(),
                            [](const Reply& r) { return r.status == 201; }),
              1);
    for (const Reply& r : replies) EXPECT_TRUE(r.status == 201 || r.status == 409) << r.text;

    // An entry made through one server is listed and served by the others.
    auto first = servers[0]->client();
    // Another recording than the one above, or it would be refused as a duplicate; with it the
    // board holds two entries.
    const Reply other = submit(*first, recordReplay(40), "Other");
    ASSERT_EQ(other.status, 201) << other.text;
    for (const auto& server : servers) {
        auto client = server->client();
        EXPECT_EQ(boardEntries(*client).size(), 2u);
        const auto served =
            client->Get(("/api/replays/" + other.body.at("id").get<std::string>()).c_str());
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200);
    }
}

// Runs every TEST_P above once for each backend. The names from storeName become part of the test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, ScoresServerTest,
                         ::testing::Values(ScoresStore::Kind::Sqlite, ScoresStore::Kind::Postgres),
                         [](const auto& info) { return storeName(info.param); });

}  // namespace
}  // namespace vex::test
