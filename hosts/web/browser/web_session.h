// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/font.h"

namespace vex::hosts {

// Runs the game in the page for good: one run after another, each on a fresh machine. A run
// ends when the player leaves the title screen, when a script ends it, or when the page asks
// for a script or a fresh game; between runs the last screen stays.
void runSessions(const platform::FontPair& fonts, bool fast);

// The current (or last) run, for the test hook. Texts stay valid until the next call.
const char* sessionDump();
const char* sessionToneLog();
double sessionGameTime();

}  // namespace vex::hosts
