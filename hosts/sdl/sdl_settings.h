// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hosts/common/prefs/window_settings.h"

namespace vex::hosts {

struct SdlHostSettings {
    WindowSettings window;  // as remembered, with this run's command line on top
    bool mute = false;
    // A scripted run must not wait for a focus that never comes back.
    bool pauseOnFocusLoss = true;
};

}  // namespace vex::hosts
