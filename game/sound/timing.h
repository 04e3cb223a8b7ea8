// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex {

// The one timed pause: returns at the first clock tick at or after `seconds` from now.
void delaySeconds(float seconds);

}  // namespace vex
