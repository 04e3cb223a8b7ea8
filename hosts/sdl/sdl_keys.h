// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/machine.h"

namespace vex::hosts {

// A key of the window as the PC keyboard would send it: set-1 scan code by physical position,
// except letters and digits, which follow the user's layout (the US scan code of the letter
// the key carries).
std::optional<platform::KeyEvent> translateKey(const SDL_KeyboardEvent& event);

}  // namespace vex::hosts
