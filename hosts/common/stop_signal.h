#pragma once

namespace vex::hosts {

// SIGINT and SIGTERM only set a flag; the host ends the run at its next sync.
void installStopSignalHandlers();
bool stopRequested();

}  // namespace vex::hosts
