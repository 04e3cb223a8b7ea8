// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/watch_player.h"

namespace vex::hosts {

const char* seekLogName() {
    return nullptr;
}

}  // namespace vex::hosts
