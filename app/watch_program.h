// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hosts/common/prefs/options.h"

namespace vex::app {

// --watch FILE: the replay played in the window in its own set-up, with a private settings
// file, the player's files left alone. Returns the exit status.
int watchReplay(const hosts::Options& options);

}  // namespace vex::app
