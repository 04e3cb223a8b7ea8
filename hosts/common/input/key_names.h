// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace vex::hosts {

// Key names of input scripts: esc enter space left right up down pad4 pad6, letters (an upper
// case letter types its capital), digits, a few more named keys, and the raw form
// key:SS[:A] / key:e0SS[:A] (hex scan code, decimal character) for anything else.
// The result is a press; the caller sets `pressed`.
std::optional<platform::KeyEvent> keyFromName(std::string_view name);

// The name that keyFromName turns back into the same event (ignoring `pressed`).
std::string keyName(const platform::KeyEvent& key);

}  // namespace vex::hosts
