// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "hosts/common/prefs/options.h"
#include "platform/machine.h"

namespace vex::app {

// The whole program: options, fonts, machine, host, the game, the end-of-run files.
// Returns the exit status.
int runVexaron(const std::vector<std::string>& arguments);

// The --screenshot, --dump and --tone-log files of a run that ended; false when one failed
// (each is reported).
bool writeEndOfRunFiles(const hosts::Options& options, const platform::Machine& machine);

}  // namespace vex::app
