// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/prefs/window_settings.h"

namespace vex::hosts {

WindowSettings withOverrides(WindowSettings remembered, const WindowOverrides& overrides) {
    if (overrides.fullscreen) remembered.fullscreen = *overrides.fullscreen;
    if (overrides.scale) {
        remembered.width = kScaleStepWidth * *overrides.scale;
        remembered.height = kScaleStepHeight * *overrides.scale;
    }
    if (overrides.scaling) remembered.scaling = *overrides.scaling;
    if (overrides.volume) remembered.volume = *overrides.volume;
    if (overrides.mouse) remembered.mouse = *overrides.mouse;
    return remembered;
}

WindowSettings withPlayersChanges(WindowSettings remembered, const WindowSettings& opened,
                                  const WindowSettings& closed) {
    auto take = [](auto& kept, const auto& before, const auto& after) {
        if (after != before) kept = after;
    };
    // A size or a place is one change of both numbers.
    if (closed.width != opened.width || closed.height != opened.height) {
        remembered.width = closed.width;
        remembered.height = closed.height;
    }
    if (closed.x != opened.x || closed.y != opened.y) {
        remembered.x = closed.x;
        remembered.y = closed.y;
    }
    take(remembered.fullscreen, opened.fullscreen, closed.fullscreen);
    take(remembered.volume, opened.volume, closed.volume);
    take(remembered.scaling, opened.scaling, closed.scaling);
    take(remembered.mouse, opened.mouse, closed.mouse);
    take(remembered.crt, opened.crt, closed.crt);
    take(remembered.mute, opened.mute, closed.mute);
    take(remembered.pauseOnFocusLoss, opened.pauseOnFocusLoss, closed.pauseOnFocusLoss);
    // The command line binds no keys, so the bindings go as one.
    take(remembered.keys, opened.keys, closed.keys);
    return remembered;
}

}  // namespace vex::hosts
