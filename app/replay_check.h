// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hosts/common/prefs/options.h"

namespace vex::app {

// Exit statuses of --verify besides 0 (verified) and 2 (a bad command line).
constexpr int kReplayDiffers = 3;
constexpr int kNotAReplay = 4;
constexpr int kOutOfMemory = 5;  // the run needed more memory than it was given

// --verify: plays the replay headless as fast as the computer allows, compares its outcome
// with the replay's footer and prints one JSON object saying what it found.
int verifyReplay(const hosts::Options& options);

}  // namespace vex::app
