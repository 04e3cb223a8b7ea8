// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/base/base.h"
#include "game/input/input.h"
#include "game/state/game_state.h"

namespace vex {

// Turns mouse movement and buttons into base moves, shots and key texts. detectMouse sets
// gs.mousePresent, which serviceMouse and readMouseChoice test before they ask the mouse anything.
void detectMouse() {
    gs.mousePresent = pc().mouseReset() == -1 ? 1 : 0;
}

void serviceMouse() {
    if (gs.mousePresent != 1) return;
    // Only the direction counts, not the distance. A button press is looked at only when there was
    // no sideways movement.
    const int cx = pc().mouseMotion().dx;
    if (cx > 0) {
        for (int i = 0; i < gs.mouseSteps; ++i) moveBaseRight();
    } else if (cx < 0) {
        for (int i = 0; i < gs.mouseSteps; ++i) moveBaseLeft();
    } else if (pc().mousePressInfo(0) > 0) {
        fireMissile();
    }
}

void readMouseChoice() {
    if (gs.mousePresent != 1) return;
    const int buttons = pc().mouseButtons();
    if (buttons == 1) {
        gs.lastKey = "1";
        waitMouseRelease();
    } else if (buttons == 2) {
        gs.lastKey = "2";
        waitMouseRelease();
    }
}

void waitMouseRelease() {
    // Holds up the caller while any button is down, so one press is not read twice.
    while (pc().mouseButtons() != 0) {
    }
}

}  // namespace vex
