// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/client.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vex::scores {
namespace {

// Talks to a scores server over HTTP: sends replays, fetches boards and single replays, and words
// the outcome for a command line. A request's address, and a board or entry name that goes into
// its path, are checked before a connection is tried; each request then gets an httplib client of
// its own. submitReplay and printBoard sit on top of submitReplayText and fetchBoard and turn
// their results into output and an exit status. The file limit here is 16 MiB.
constexpr std::size_t kMaxReplayFile = 16 << 20;

// The 5 and 60 seconds are quoted in the words of unreachable, so change them together.
std::unique_ptr<httplib::Client> connect(const std::string& url) {
    auto client = std::make_unique<httplib::Client>(url);
    client->set_connection_timeout(5, 0);
    client->set_read_timeout(60, 0);
    return client;
}

// Why a request had no answer, in words rather than httplib's names for its errors.
std::string unreachable(const std::string& url, httplib::Error error) {
    using E = httplib::Error;
    static const std::pair<E, const char*> kWords[] = {
        {E::Connection, "nothing listens there, or no such host"},
        {E::ConnectionTimeout, "no connection within 5 s"},
        {E::Read, "no answer within 60 s, or the connection broke"},
        {E::Write, "the connection broke while sending"},
        {E::SSLConnection, "its TLS connection failed"},
        {E::SSLServerVerification, "its TLS certificate does not verify"},
    };
    std::string why = httplib::to_string(error);
    for (const auto& [code, words] : kWords)
        if (code == error) why = words;
    return "cannot reach " + url + " (" + why + ")";
}

// httplib reads any other text as a host name ("garbage" is garbage:80).
bool serverAddress(const std::string& url, std::string& problem) {
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return true;
    problem = "the high-score server '" + url + "' is not an http://host:port address";
    return false;
}

// The server's answer as JSON, or the one line saying why there is none.
bool answerOf(const httplib::Result& result, const std::string& url, nlohmann::json& body,
              std::string& problem) {
    if (!result) {
        problem = unreachable(url, result.error());
        return false;
    }
    // With exceptions switched off, text that is not JSON parses to a discarded value, which is
    // not an object and fails the next test. The HTTP status does not decide here: a refusal that
    // carries a JSON object returns true, and the caller reads its error.
    body = nlohmann::json::parse(result->body, nullptr, false);
    if (!body.is_object()) {
        problem = url + " answered HTTP " + std::to_string(result->status) +
                  " without JSON; is it a scores server?";
        return false;
    }
    return true;
}

// Board names and ids are letters, digits and dashes; anything else is no request to make.
bool plainWord(const std::string& word) {
    // The word goes into the request path unescaped, so a slash, question mark or percent sign
    // must not get through. The cast below matters because isalnum is undefined for negative char
    // values.
    if (word.empty() || word.size() > 64) return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

}  // namespace

Submitted submitReplayText(const std::string& url, const std::string& replay,
                           const std::string& name) {
    Submitted result;
    if (!serverAddress(url, result.line)) return result;
    auto client = connect(url);
    const std::string path =
        httplib::append_query_params("/api/replays", httplib::Params{{"name", name}});
    nlohmann::json body;
    const auto answer = client->Post(path.c_str(), replay, "text/plain");
    if (!answerOf(answer, url, body, result.line)) return result;
    result.reached = true;
    result.status = answer->status;
    // An id and a rank together mean the replay is listed, whatever the HTTP status; an error
    // beside them marks one listed before. Without both, accepted stays false and refusedForGood
    // judges by the status.
    if (body.contains("id") && body.contains("rank")) {
        result.accepted = true;
        result.line = std::string(body.contains("error") ? "already listed" : "accepted") +
                      ": place " + body["rank"].dump() + " on " + body.value("board", "?") +
                      " (entry " + body.value("id", "?") + ")";
    } else {
        result.line = "refused: " + body.value("error", "no reason given");
    }
    return result;
}

std::optional<std::vector<BoardEntry>> fetchBoard(const std::string& url, const std::string& board,
                                                  int limit, std::string& problem) {
    if (!plainWord(board)) {
        problem = "no board is called '" + board + "'";
        return std::nullopt;
    }
    if (!serverAddress(url, problem)) return std::nullopt;
    auto client = connect(url);
    const std::string path = httplib::append_query_params(
        "/api/boards/" + board, httplib::Params{{"limit", std::to_string(limit)}});
    nlohmann::json body;
    if (!answerOf(client->Get(path.c_str()), url, body, problem)) return std::nullopt;
    // Indexing a body that has no entries adds a null there, which is not an array, so a missing
    // list ends in this branch too.
    if (body.contains("error") || !body["entries"].is_array()) {
        problem = body.value("error", "no entries in the answer");
        return std::nullopt;
    }
    std::vector<BoardEntry> entries;
    // The default also sets the type read: 0LL keeps the score a long long, where a plain 0 would
    // make it an int. A field left out of the answer takes its default.
    for (const auto& e : body["entries"])
        entries.push_back(
            {e.value("rank", 0), e.value("score", 0LL), e.value("name", ""), e.value("id", "")});
    return entries;
}

std::optional<std::string> fetchReplay(const std::string& url, const std::string& id,
                                       std::string& problem) {
    if (!plainWord(id)) {
        problem = "no entry is called '" + id + "'";
        return std::nullopt;
    }
    if (!serverAddress(url, problem)) return std::nullopt;
    auto client = connect(url);
    const auto result = client->Get(("/api/replays/" + id).c_str());
    if (!result) {
        problem = unreachable(url, result.error());
        return std::nullopt;
    }
    // answerOf does not fit here, since a good answer is the replay's raw text. A refusal that is
    // not a JSON object gives a line such as "entry ab12: HTTP 502".
    if (result->status != 200) {
        const auto body = nlohmann::json::parse(result->body, nullptr, false);
        problem = "entry " + id + ": " +
                  (body.is_object() ? body.value("error", "refused")
                                    : "HTTP " + std::to_string(result->status));
        return std::nullopt;
    }
    return result->body;
}

std::string boardText(const std::string& board, const std::vector<BoardEntry>& entries) {
    std::ostringstream out;
    out << board << "\n";
    if (entries.empty()) out << "  (no entries yet)\n";
    // setw holds for one value only, so each column sets it again. It pads but does not cut: a
    // score of 12500 gets three spaces in front, a nine-digit one widens its line.
    for (const auto& e : entries)
        out << std::setw(4) << e.rank << "  " << std::setw(8) << e.score << "  " << e.name << "  ("
            << e.id << ")\n";
    return out.str();
}

int submitReplay(
    const std::string& url, const std::string& file, const std::string& name, std::ostream& out,
    std::ostream& errors, std::string_view program,
    const std::function<void(const std::string& replay, const Submitted& sent)>& answered) {
    std::ifstream in(file, std::ios::binary);
    std::error_code unknown;
    // On Linux a folder can open as a stream and fail only when read, hence the second test; its
    // error_code form does not throw.
    if (!in || std::filesystem::is_directory(file, unknown)) {
        errors << program << ": cannot read " << file << ": "
               << (in ? "a folder, not a file" : std::strerror(errno)) << "\n";
        return 1;
    }
    // Asks for one byte more than the limit, so a file of exactly 16 MiB passes and a longer one
    // shows itself without being read whole. gcount gives the true length of a shorter file.
    std::string replay(kMaxReplayFile + 1, '\0');
    in.read(replay.data(), static_cast<std::streamsize>(replay.size()));
    replay.resize(static_cast<std::size_t>(in.gcount()));
    if (replay.size() > kMaxReplayFile) {
        errors << program << ": " << file << " is too large to be a replay\n";
        return 1;
    }
    const Submitted sent = submitReplayText(url, replay, name);
    // Called after a refusal or no answer too, so the callee must look at sent.reached. The
    // earlier returns, for an unreadable or oversized file, skip it.
    if (answered) answered(replay, sent);
    if (sent.accepted) {
        out << sent.line << "\n";
        return 0;
    }
    errors << program << ": " << sent.line;
    if (!sent.reached) errors << "; " << file << " is kept; send it again later";
    errors << "\n";
    return 1;
}

int printBoard(const std::string& url, const std::string& board, int limit, std::ostream& out,
               std::ostream& errors, std::string_view program) {
    std::string problem;
    const auto entries = fetchBoard(url, board, limit, problem);
    // Only a missing value is a failure; a board without entries is printed and returns 0.
    if (!entries) {
        errors << program << ": " << problem << "\n";
        return 1;
    }
    out << boardText(board, *entries);
    return 0;
}

}  // namespace vex::scores
