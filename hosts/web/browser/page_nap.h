// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex::hosts {

// The game's sleeps in the page: the page runs meanwhile. A nap ends after `ms` or as soon as
// the page hands the game something (wakeFromNap), whichever comes first: then it is true.
bool napUnlessWoken(double ms);
void wakeFromNap();

}  // namespace vex::hosts
