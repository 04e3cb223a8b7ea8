// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/client.h"

#include <httplib.h>

#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vex::scores {
namespace {

constexpr std::size_t kMaxReplayFile = 16 << 20;

std::unique_ptr<httplib::Client> connect(const std::string& url) {
    auto client = std::make_unique<httplib::Client>(url);
    client->set_connection_timeout(5, 0);
    client->set_read_timeout(60, 0);
    return client;
}

// The server's answer as JSON, or one line saying why there is none.
bool answerOf(const httplib::Result& result, const std::string& url, nlohmann::json& body,
              std::ostream& errors) {
    if (!result) {
        errors << "vexaron-scores: cannot reach " << url << " ("
               << httplib::to_string(result.error()) << ")\n";
        return false;
    }
    body = nlohmann::json::parse(result->body, nullptr, false);
    if (!body.is_object()) {
        errors << "vexaron-scores: " << url << " answered HTTP " << result->status
               << " without JSON; is it a scores server?\n";
        return false;
    }
    return true;
}

}  // namespace

int submitReplay(const std::string& url, const std::string& file, const std::string& name,
                 std::ostream& out, std::ostream& errors) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors << "vexaron-scores: cannot read " << file << "\n";
        return 1;
    }
    std::string replay(kMaxReplayFile + 1, '\0');
    in.read(replay.data(), static_cast<std::streamsize>(replay.size()));
    replay.resize(static_cast<std::size_t>(in.gcount()));
    if (replay.size() > kMaxReplayFile) {
        errors << "vexaron-scores: " << file << " is too large to be a replay\n";
        return 1;
    }
    auto client = connect(url);
    const std::string path =
        httplib::append_query_params("/api/replays", httplib::Params{{"name", name}});
    nlohmann::json body;
    if (!answerOf(client->Post(path.c_str(), replay, "text/plain"), url, body, errors)) {
        errors << "vexaron-scores: " << file << " is kept; send it again later\n";
        return 1;
    }
    if (body.contains("id") && body.contains("rank")) {
        out << (body.contains("error") ? "already listed" : "accepted") << ": place "
            << body["rank"].dump() << " on " << body.value("board", "?") << " (entry "
            << body.value("id", "?") << ")\n";
        return 0;
    }
    errors << "vexaron-scores: refused: " << body.value("error", "no reason given") << "\n";
    return 1;
}

int printBoard(const std::string& url, const std::string& board, int limit, std::ostream& out,
               std::ostream& errors) {
    auto client = connect(url);
    const std::string path = httplib::append_query_params(
        "/api/boards/" + board, httplib::Params{{"limit", std::to_string(limit)}});
    nlohmann::json body;
    if (!answerOf(client->Get(path.c_str()), url, body, errors)) return 1;
    if (body.contains("error")) {
        errors << "vexaron-scores: " << body.value("error", "") << "\n";
        return 1;
    }
    out << board << "\n";
    const auto& entries = body["entries"];
    if (entries.empty()) out << "  (no entries yet)\n";
    for (const auto& e : entries) {
        std::ostringstream line;
        line << std::setw(4) << e.value("rank", 0) << "  " << std::setw(8) << e.value("score", 0)
             << "  " << e.value("name", "") << "  (" << e.value("id", "") << ")";
        out << line.str() << "\n";
    }
    return 0;
}

}  // namespace vex::scores
