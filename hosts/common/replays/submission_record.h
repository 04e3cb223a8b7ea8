// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vex::hosts {

// Which kept games went to which high-score server, and whether it took them: a line a game,
// `ID SERVER ANSWER` (the id the server gives a replay, the first 16 hex digits of its SHA-256;
// `accepted` or `refused`), in `submissions.txt` beside the kept games, written whole each
// time (a new file renamed into place). A game the server never answered (out of reach, busy)
// has no line: it is still to send.
class SubmissionRecord {
  public:
    static constexpr std::string_view kFileName = "submissions.txt";

    explicit SubmissionRecord(std::string directory) : directory_(std::move(directory)) {}

    // The kept games (their paths, oldest first) that `server` neither took nor refused.
    std::vector<std::string> unsent(const std::string& server) const;
    // Notes the server's answer to `replay`; lines of games no longer kept are let go. False,
    // and `error` (one line), when the record could not be written.
    bool note(std::string_view replay, const std::string& server, bool accepted,
              std::string& error);

    // The id a server gives a replay.
    static std::string idOf(std::string_view replay);

  private:
    struct Line {
        std::string id, server, answer;
    };
    std::vector<Line> read() const;
    std::vector<std::string> keptIds() const;

    std::string directory_;
    mutable std::mutex lock_;  // one writer at a time in this program
};

}  // namespace vex::hosts
