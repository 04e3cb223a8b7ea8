// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/replays/replay_format.h"

namespace vex::hosts {

// Where a replayed run and its footer part: the first footer field that differs, in the
// footer's order (players, scores, game time, digests, then the checkpoints), and the game
// time by which the runs had parted: the first checkpoint that differs, else the end.
struct OutcomeDifference {
    std::string field;
    std::string expected, got;
    platform::GameTime at = 0;
};

std::optional<OutcomeDifference> firstDifference(const ReplayOutcome& expected,
                                                 const ReplayOutcome& got);

// `text` as a JSON string, quotes included.
std::string jsonString(std::string_view text);

}  // namespace vex::hosts
