// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scores/client.h"

namespace vex::scores {

// The client's calls as the game reaches them in its loadable module: the game loads the
// module (and with it the HTTP and TLS libraries) only when a high-score server is used, so
// that every other run starts without them.
struct ClientCalls {
    decltype(&scores::submitReplayText) submitReplayText;
    decltype(&scores::fetchBoard) fetchBoard;
    decltype(&scores::fetchReplay) fetchReplay;
    decltype(&scores::submitReplay) submitReplay;
    decltype(&scores::printBoard) printBoard;
};

// The module's file name, and the one symbol it exports: a function returning its calls.
inline constexpr const char* kClientModuleFile = "vexaron-scores-client.so";
inline constexpr const char* kClientCallsSymbol = "vexScoresClientCalls";

}  // namespace vex::scores
