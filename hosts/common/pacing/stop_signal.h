// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace vex::hosts {

// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT only note the signal; the host
// ends the run at its next sync, so the high score is saved before the program ends.
void installStopSignalHandlers();
bool stopRequested();
// The signal that asked the run to end, 0 when none did.
int stopSignal();

// What must be saved when the run cannot go on and the program has to end where it stands
// (the display went away): the high score first. Set by the program for the run.
void setSaveBeforeEndingAtOnce(std::function<void()> save);
// Saves that, says `why` in one line and ends the program with status 1, from wherever it is.
[[noreturn]] void endAtOnce(const std::string& why);

}  // namespace vex::hosts
