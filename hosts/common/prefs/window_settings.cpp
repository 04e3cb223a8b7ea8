// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/prefs/window_settings.h"

#include "hosts/common/prefs/pref_table.h"

namespace vex::hosts {

int busyLoopCount(GameSpeed speed) {
    // About 3 us an iteration: slow adds 3 ms to every cell, some 0.17 s to a pass of the
    // whole formation, and every step past it doubles that. Each is slower than any hardware
    // choice's own count (at most 900).
    switch (speed) {
        case GameSpeed::Normal:
            return 0;
        case GameSpeed::Slow:
            return 1000;
        case GameSpeed::Slower:
            return 2000;
        case GameSpeed::Slowest:
            return 4000;
    }
    return 0;
}

std::string withGameSpeed(const std::string& commandLineText, GameSpeed speed) {
    const int count = busyLoopCount(speed);
    if (!commandLineText.empty() || count == 0) return commandLineText;
    return std::to_string(count);
}

WindowSettings withOverrides(WindowSettings remembered, const WindowOverrides& overrides) {
    if (overrides.fullscreen) remembered.fullscreen = *overrides.fullscreen;
    if (overrides.scale) {
        remembered.width = kScaleStepWidth * *overrides.scale;
        remembered.height = kScaleStepHeight * *overrides.scale;
    }
    if (overrides.scaling) remembered.scaling = *overrides.scaling;
    if (overrides.volume) remembered.volume = *overrides.volume;
    if (overrides.mouse) remembered.mouse = *overrides.mouse;
    if (overrides.mute) remembered.mute = *overrides.mute;
    if (overrides.pauseOnFocusLoss) remembered.pauseOnFocusLoss = *overrides.pauseOnFocusLoss;
    return remembered;
}

WindowSettings withPlayersChanges(WindowSettings remembered, const WindowSettings& opened,
                                  const WindowSettings& closed) {
    for (const Pref& pref : prefTable()) {
        if (prefValue(pref, closed) == prefValue(pref, opened)) continue;
        // A size or a place is one change of both numbers.
        for (const Pref& other : prefTable())
            if (&other == &pref || (pref.together != 0 && other.together == pref.together))
                copyPref(other, remembered, closed);
    }
    // The command line binds no keys, so the bindings go as one.
    if (closed.keys != opened.keys) remembered.keys = closed.keys;
    if (closed.pad != opened.pad) remembered.pad = closed.pad;
    return remembered;
}

}  // namespace vex::hosts
