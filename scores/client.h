// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vex::scores {

// A client of a scores server at `url` (http://host:port), shared by vexaron-scores and the
// game. Every problem is one line without a program name, for the caller to tell.

struct Submitted {
    bool reached = false;   // false: no answer (no server there, a timeout, not a scores server)
    bool accepted = false;  // listed, now or by an earlier submission
    std::string line;       // what to tell: the place when accepted, else why not
    int status = 0;         // the HTTP status, when reached
    // Refused for what the replay is (not a replay, does not verify, the name), so that
    // sending it again would be refused again; not for a busy or broken server.
    bool refusedForGood() const {
        return reached && !accepted && status >= 400 && status < 500 && status != 429;
    }
};
Submitted submitReplayText(const std::string& url, const std::string& replay,
                           const std::string& name);

struct BoardEntry {
    int rank = 0;
    long long score = 0;
    std::string name;
    std::string id;
};
std::optional<std::vector<BoardEntry>> fetchBoard(const std::string& url, const std::string& board,
                                                  int limit, std::string& problem);
// The entry's replay file as it was sent.
std::optional<std::string> fetchReplay(const std::string& url, const std::string& id,
                                       std::string& problem);

// The board as the command line prints it: its name, then a line per entry.
std::string boardText(const std::string& board, const std::vector<BoardEntry>& entries);

// The command lines' --submit and --scores: problems on `errors` prefixed with `program`;
// returns the exit status. A replay that could not be sent stays where it is; `answered`, if
// given, is told what the server said to the replay.
int submitReplay(
    const std::string& url, const std::string& file, const std::string& name, std::ostream& out,
    std::ostream& errors, std::string_view program,
    const std::function<void(const std::string& replay, const Submitted& sent)>& answered = {});
int printBoard(const std::string& url, const std::string& board, int limit, std::ostream& out,
               std::ostream& errors, std::string_view program);

}  // namespace vex::scores
