// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>

#include "hosts/common/replays/watch_player.h"

namespace vex::hosts {

// Looks the seek log's name up in the process environment at each call.
const char* seekLogName() {
    return std::getenv("VEXARON_SEEK_LOG");
}

}  // namespace vex::hosts
