// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "hosts/common/input/key_bindings.h"
#include "hosts/common/replays/watch_control.h"

namespace vex::hosts {

// The viewer's key for a key of the keyboard (Shift held or not), in every host: Space, P or
// Pause pause; 1 2 4 8 the speed, F the next one; Left and Right 5 s, with Shift (or Down and
// Up, Page Down and Page Up) 60 s; Home or R the start, End the end; Esc or Q quit.
std::optional<ViewerKey> viewerKeyOf(BoundKey key, bool shift);

}  // namespace vex::hosts
