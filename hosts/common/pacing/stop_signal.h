// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex::hosts {

// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT only note the signal; the host
// ends the run at its next sync, so the high score is saved before the program ends.
void installStopSignalHandlers();
bool stopRequested();
// The signal that asked the run to end, 0 when none did.
int stopSignal();

}  // namespace vex::hosts
