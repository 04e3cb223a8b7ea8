// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex {

#ifdef VEX_CHECK_INVARIANTS
// Aborts with a message naming the broken rule when the wave's bookkeeping disagrees with the
// alien grid, or a flag holds something other than its two values.
void checkGameInvariants();
#endif

}  // namespace vex
