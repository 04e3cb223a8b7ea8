// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex::hosts {

// What the libraries under SDL find in the environment, set before SDL starts so that opening
// the window does no work the game has no use for.
void prepareEnvironmentForSdl();

}  // namespace vex::hosts
