/*
 * Merges window settings field by field. withOverrides() lays whichever options were given over
 * the remembered settings, while withPlayersChanges() carries over only what differs between
 * `opened` and `closed`. An override present in `opened` and left alone is therefore not stored.
 */
#include "hosts/common/window_settings.h"

namespace vex::hosts {

WindowSettings withOverrides(WindowSettings remembered, const WindowOverrides& overrides) {
    if (overrides.fullscreen) remembered.fullscreen = *overrides.fullscreen;
    // One scale sets both dimensions, replacing any remembered size; the position stays.
    if (overrides.scale) {
        remembered.windowWidth = kScaleStepWidth * *overrides.scale;
        remembered.windowHeight = kScaleStepHeight * *overrides.scale;
    }
    if (overrides.scaling) remembered.scaling = *overrides.scaling;
    if (overrides.volume) remembered.volume = *overrides.volume;
    if (overrides.mouse) remembered.mouse = *overrides.mouse;
    return remembered;
}

WindowSettings withPlayersChanges(WindowSettings remembered, const WindowSettings& opened,
                                  const WindowSettings& closed) {
    auto take = [](auto& kept, const auto& before, const auto& after) {
        // With volume 80 remembered and 30 at opening, closing at 30 keeps 80, but closing at 50
        // stores 50.
        if (after != before) kept = after;
    };
    // A size or a place is one change of both numbers.
    if (closed.windowWidth != opened.windowWidth || closed.windowHeight != opened.windowHeight) {
        remembered.windowWidth = closed.windowWidth;
        remembered.windowHeight = closed.windowHeight;
    }
    if (closed.windowX != opened.windowX || closed.windowY != opened.windowY) {
        remembered.windowX = closed.windowX;
        remembered.windowY = closed.windowY;
    }
    take(remembered.fullscreen, opened.fullscreen, closed.fullscreen);
    take(remembered.volume, opened.volume, closed.volume);
    take(remembered.scaling, opened.scaling, closed.scaling);
    take(remembered.mouse, opened.mouse, closed.mouse);
    return remembered;
}

}  // namespace vex::hosts
