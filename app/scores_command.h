// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "hosts/common/prefs/options.h"

namespace vex::app {

// The board --scores prints when it names none.
inline constexpr const char* kDefaultBoard = "vga-medium-1p";

// --submit FILE and --scores [BOARD]: the high-score server named by --scores-server or by
// host.conf's scores-server, the name from its player-name. Returns the exit status.
int runScoresCommand(const hosts::Options& options);

}  // namespace vex::app
