// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vex::scores {

// The board a verified replay belongs on, from its verifying run's report:
// `<adapter>-<speed>-<players>p`, with `-assisted` when a busy-loop number above 0 replaced the
// speed's own. Nothing when the report lacks a part or a part is not a plain word.
std::optional<std::string> boardFor(const nlohmann::json& report);

// Whether text is shaped like a board name, so that a request's board never reaches the
// database unchecked.
bool isBoardName(std::string_view text);

}  // namespace vex::scores
