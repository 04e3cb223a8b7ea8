// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "platform/machine.h"

namespace vex::hosts {

// A browser key event as the PC keyboard would send it. `code` is KeyboardEvent.code, the
// physical key; `key` is KeyboardEvent.key, what the user's layout makes of it. Letters and
// digits follow the layout (the US scan code of the character the key gives, as in the
// window build); every other key goes by its position. Nothing for keys a PC did not have.
std::optional<platform::KeyEvent> translateBrowserKey(std::string_view code, std::string_view key,
                                                      bool pressed);

}  // namespace vex::hosts
