// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

namespace vex::scores {

// The command-line client: sends a replay file, or prints a board, to and from the server at
// `url` (http://host:port). One line on `errors` when that fails; returns the exit status.
int submitReplay(const std::string& url, const std::string& file, const std::string& name,
                 std::ostream& out, std::ostream& errors);
int printBoard(const std::string& url, const std::string& board, int limit, std::ostream& out,
               std::ostream& errors);

}  // namespace vex::scores
