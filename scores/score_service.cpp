// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/score_service.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "scores/board_name.h"
#include "scores/player_name.h"

namespace vex::scores {
namespace {

// An entry's id: the first 16 hex digits of its replay's SHA-256, the same on every server.
constexpr std::size_t kIdDigits = 16;
// The final space is part of the match, so a longer word after "vexaron" does not pass.
constexpr std::string_view kReplayStart = "# vexaron replay ";

// Turns the 32-byte digest into 64 lowercase digits, high half of each byte first: 0xa7 becomes
// "a7". isEntryId relies on the lowercase.
std::string sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// gmtime_r writes into the caller's own tm, where gmtime would share one between threads. The
// fixed-width form makes text order the same as time order.
std::string nowUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Meant for integer columns read back as text; text that is no number gives 0.
std::int64_t toInteger(const std::string& text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A query's number: absent gives the default, anything but plain digits in range is refused.
std::optional<std::int64_t> queryNumber(std::string_view text, std::int64_t fallback,
                                        std::int64_t highest) {
    if (text.empty()) return fallback;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "20x" leaves end short of the text, and "-1" parses but is refused for its sign.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > highest) {
        return std::nullopt;
    }
    return value;
}

// Lets replay answer 404 for a malformed id without asking the database.
bool isEntryId(std::string_view text) {
    return text.size() == kIdDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// "score 1: the replay says 1230, its run gave 1220 (game time 300.5)"
std::string differenceLine(const nlohmann::json& report) {
    const auto difference = report.find("first_difference");
    // Without details to quote, the plain verdict is all that can be said.
    if (difference == report.end() || !difference->is_object()) return "does not verify";
    const auto text = [&](const char* key) {
        const auto it = difference->find(key);
        if (it == difference->end()) return std::string("?");
        // A string is taken as it is, because dump would put quotes around it; numbers and other
        // values are written as JSON.
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    return "does not verify: " + text("field") + " is " + text("expected") +
           " in the replay, its run gave " + text("got") + " (game time " + text("game_time") + ")";
}

// The answers of the verifying run that the entry keeps.
struct Verified {
    std::string board;
    // One score or two, kept as the JSON array the run reported.
    nlohmann::json scores;
    // The highest of scores, and the one the entry is ranked by: 1200 and 900 give 1200.
    std::int64_t score;
    std::string gameTime;
    std::string program;
};

// Gives nothing unless the report yields a board and one or two whole-number scores. submit then
// decides whether that was a replay without a game or a fault of the server.
std::optional<Verified> readReport(const nlohmann::json& report) {
    auto board = boardFor(report);
    const auto scores = report.find("scores");
    if (!board || scores == report.end() || !scores->is_array() || scores->empty() ||
        scores->size() > 2) {
        return std::nullopt;
    }
    // Starting from 0 means that the ranking score is never negative.
    std::int64_t best = 0;
    for (const auto& s : *scores) {
        if (!s.is_number_integer()) return std::nullopt;
        best = std::max(best, s.get<std::int64_t>());
    }
    // A missing text becomes an empty string and not a refusal, which still satisfies the NOT NULL
    // columns.
    const auto text = [&](const char* key) {
        const auto it = report.find(key);
        return it != report.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return Verified{*board, *scores, best, text("game_time"), text("program")};
}

}  // namespace

Answer errorAnswer(int status, std::string line) {
    return Answer{status, nlohmann::json{{"error", std::move(line)}}};
}

// Counted afresh on each call, so an entry's rank drops as better ones arrive. seq settles ties:
// the older entry is ahead.
std::int64_t ScoreService::rankOf(const std::string& board, std::int64_t score, std::int64_t seq) {
    const auto rows =
        database_.run(Statement::Rank, {Value::of(board), Value::of(score), Value::of(seq)});
    return rows.empty() ? 1 : toInteger(rows[0][0]) + 1;
}

// The entry a replay already made: id, board, scores, score, seq.
Answer ScoreService::existing(const Row& entry, std::string error) {
    // The indexes follow the column order of FindByHash. Parsing with false yields a discarded
    // value for bad text where it would otherwise throw, and submit catches only DatabaseError.
    nlohmann::json body{{"error", std::move(error)},
                        {"id", entry[0]},
                        {"board", entry[1]},
                        {"scores", nlohmann::json::parse(entry[2], nullptr, false)},
                        {"rank", rankOf(entry[1], toInteger(entry[3]), toInteger(entry[4]))}};
    return Answer{409, std::move(body)};
}

// Goes from cheap checks to costly ones: the name, the first bytes, a look-up by hash, and only
// then the verifying run. Faults in what was sent give 400, 409 or 422; the server's own give 500
// or 503.
Answer ScoreService::submit(std::string_view replay, std::string_view name) {
    // On success this holds the normalised name, and that form is the one stored.
    auto checked = checkPlayerName(name);
    if (auto* refusal = std::get_if<NameRefusal>(&checked)) {
        return errorAnswer(400, "name not allowed: " + refusal->reason);
    }
    const std::string playerName = std::get<std::string>(std::move(checked));
    // Anything else would only cost a verifying run to be told the same.
    if (replay.substr(0, kReplayStart.size()) != kReplayStart) {
        return errorAnswer(400, "not a replay: it does not start with \"# vexaron replay\"");
    }
    // The hash covers the exact bytes, so a replay that differs in a single byte counts as another
    // one.
    const std::string hash = sha256Hex(replay);
    try {
        // Saves the run for a known replay but cannot rule out a duplicate: nothing is locked
        // while the replay is verified, so the insert has the last word.
        auto found = database_.run(Statement::FindByHash, {Value::of(hash)});
        if (!found.empty()) return existing(found[0], "duplicate: this replay is already listed");

        const VerifyOutcome outcome = verifier_.verify(replay);
        // Only Verified goes on. Mismatch and Refused blame the replay with 422, NotReplay gives
        // 400, and Broken is the server's own failure, 500.
        switch (outcome.kind) {
            case VerifyOutcome::Kind::Verified:
                break;
            case VerifyOutcome::Kind::Mismatch: {
                Answer answer = errorAnswer(422, differenceLine(outcome.report));
                // Sent a second time as structured data, so that a client need not take the
                // sentence apart.
                if (outcome.report.contains("first_difference")) {
                    answer.body["first_difference"] = outcome.report["first_difference"];
                }
                return answer;
            }
            case VerifyOutcome::Kind::NotReplay: {
                const auto why = outcome.report.find("error");
                return errorAnswer(400, why != outcome.report.end() && why->is_string()
                                            ? "not a replay: " + why->get<std::string>()
                                            : "not a replay");
            }
            case VerifyOutcome::Kind::Refused:
                return errorAnswer(422, "does not verify: " + outcome.problem);
            case VerifyOutcome::Kind::Broken:
                return errorAnswer(500,
                                   "the server could not verify the replay: " + outcome.problem);
        }
        const auto verified = readReport(outcome.report);
        // The default of -1 keeps a report without a player count from passing for one with no
        // players.
        if (!verified && outcome.report.value("players", -1) == 0) {
            return errorAnswer(400, "no game: nobody started a game in this replay");
        }
        if (!verified) return errorAnswer(500, "the verifying run's report lacks the set-up");

        const std::string id = hash.substr(0, kIdDigits);
        const std::string scores = verified->scores.dump();
        // The values stand in the order of $1 to $10. seq is not among them: the database assigns
        // it and RETURNING hands it back.
        const auto inserted = database_.run(
            Statement::Insert,
            {Value::of(id), Value::of(hash), Value::of(verified->board), Value::of(playerName),
             Value::of(verified->score), Value::of(scores), Value::of(verified->gameTime),
             Value::of(verified->program), Value::of(nowUtc()), Value::bytes(std::string(replay))});
        // RETURNING gives a row only for an entry that was stored, so no row means a unique column
        // already held the value.
        if (inserted.empty()) {
            // The same replay, sent at the same moment, won the race.
            found = database_.run(Statement::FindByHash, {Value::of(hash)});
            if (!found.empty())
                return existing(found[0], "duplicate: this replay is already listed");
            return errorAnswer(503, "database unavailable: the entry was not stored");
        }
        // Asked after the insert because the rank depends on the new seq. Entries stored in
        // between by others are counted too.
        const std::int64_t rank =
            rankOf(verified->board, verified->score, toInteger(inserted[0][0]));
        return Answer{201, nlohmann::json{{"id", id},
                                          {"board", verified->board},
                                          {"scores", verified->scores},
                                          {"rank", rank}}};
    } catch (const DatabaseError& error) {
        return errorAnswer(503, std::string("database unavailable: ") + error.what());
    }
}

// Lists one page of a board. A well-formed name that has no entries gives 200 with an empty list,
// not an error.
Answer ScoreService::board(std::string_view board, std::string_view limitText,
                           std::string_view offsetText) {
    if (!isBoardName(board)) {
        return errorAnswer(400, "no such board name; boards are named like vga-medium-1p");
    }
    const auto limit = queryNumber(limitText, 20, kMaxBoardLimit);
    // The bound of 2^40 leaves ample room in 64 bits for the ranks counted up from the offset.
    const auto offset = queryNumber(offsetText, 0, std::int64_t{1} << 40);
    if (!limit || !offset) {
        return errorAnswer(400, "limit must be 0 to 100 and offset a number 0 or more");
    }
    try {
        const auto rows = database_.run(Statement::Board, {Value::of(std::string(board)),
                                                           Value::of(*limit), Value::of(*offset)});
        nlohmann::json entries = nlohmann::json::array();
        // Ranks follow from the position on the page and need no query of their own: offset 40
        // makes the first row rank 41.
        std::int64_t rank = *offset;
        for (const Row& row : rows) {
            entries.push_back({{"rank", ++rank},
                               {"id", row[0]},
                               {"name", row[1]},
                               {"score", toInteger(row[2])},
                               {"scores", nlohmann::json::parse(row[3], nullptr, false)},
                               {"game_time", row[4]},
                               {"submitted", row[5]}});
        }
        return Answer{
            200,
            nlohmann::json{{"board", board}, {"offset", *offset}, {"entries", std::move(entries)}}};
    } catch (const DatabaseError& error) {
        return errorAnswer(503, std::string("database unavailable: ") + error.what());
    }
}

// The string alternative holds the replay's raw bytes; an Answer here is always an error, 404 or
// 503.
std::variant<std::string, Answer> ScoreService::replay(std::string_view id) {
    if (!isEntryId(id)) return errorAnswer(404, "no such entry");
    try {
        // Not const, so that the replay can be moved out below and not copied.
        auto rows = database_.run(Statement::Replay, {Value::of(std::string(id))});
        if (rows.empty()) return errorAnswer(404, "no such entry");
        return std::move(rows[0][0]);
    } catch (const DatabaseError& error) {
        return errorAnswer(503, std::string("database unavailable: ") + error.what());
    }
}

// The HTTP status alone tells whether the database answers, 200 or 503; the body names the
// database kind and verifier count in both cases.
Answer ScoreService::health() {
    nlohmann::json body{{"database", database_.kind()}, {"verifiers", verifier_.slots()}};
    try {
        database_.run(Statement::Ping, {});
        body["status"] = "ok";
        return Answer{200, std::move(body)};
    } catch (const DatabaseError& error) {
        body["status"] = std::string("database unavailable: ") + error.what();
        return Answer{503, std::move(body)};
    }
}

}  // namespace vex::scores
