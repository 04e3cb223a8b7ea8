// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "hosts/common/prefs/window_settings.h"
#include "platform/host_port.h"

namespace vex::hosts {

struct SdlHostSettings {
    WindowSettings window;  // as remembered, with this run's command line on top
    bool mute = false;
    // A scripted run must not wait for a focus that never comes back.
    bool pauseOnFocusLoss = true;
    // Told of every tone the game asks for, beside the sound device (the kept game's digest).
    std::function<void(const platform::ToneRecord&)> toneHeard;
    // Watching a replay: the viewer's keys drive the player, none reaches the game.
    bool watching = false;
};

}  // namespace vex::hosts
