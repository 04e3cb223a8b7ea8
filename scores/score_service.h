// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "scores/database.h"
#include "scores/verifier.h"

namespace vex::scores {

// An HTTP status and the JSON that goes with it.
struct Answer {
    int status;
    nlohmann::json body;
};

// What the API does, apart from HTTP: each call checks its input, and every failure is an
// answer with an "error" line, never an exception.
class ScoreService {
  public:
    ScoreService(Database& database, Verifier& verifier)
        : database_(database), verifier_(verifier) {}

    // Verifies the replay, then stores it; 201 only once the entry is committed. The same bytes
    // again answer 409 with the entry they already made.
    Answer submit(std::string_view replay, std::string_view name);
    Answer board(std::string_view board, std::string_view limit, std::string_view offset);
    // The stored replay's bytes, or an answer saying why not.
    std::variant<std::string, Answer> replay(std::string_view id);
    Answer health();

    static constexpr int kMaxBoardLimit = 100;

  private:
    Answer existing(const Row& entry, std::string error);
    std::int64_t rankOf(const std::string& board, std::int64_t score, std::int64_t seq);

    Database& database_;
    Verifier& verifier_;
};

Answer errorAnswer(int status, std::string line);

}  // namespace vex::scores
