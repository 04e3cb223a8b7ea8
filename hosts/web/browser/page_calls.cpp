// SPDX-License-Identifier: GPL-3.0-or-later
// The calls the page makes into the game: its event handlers and the test hook. They only
// leave things in PageInput (or read the machine) and wake the game, which takes them at its
// next sync.

#include <emscripten.h>

#include <iterator>

#include "hosts/common/input/gamepad_map.h"
#include "hosts/web/browser/page_input.h"
#include "hosts/web/browser/page_nap.h"
#include "hosts/web/browser/web_session.h"
#include "hosts/web/web_keys.h"

namespace vex::hosts {

PageInput& pageInput() {
    static PageInput input;
    return input;
}

namespace {

// The buttons of the browser's standard gamepad layout, by index.
constexpr PadButton kStandardButtons[] = {
    PadButton::A,
    PadButton::B,
    PadButton::X,
    PadButton::Y,
    PadButton::LeftShoulder,
    PadButton::RightShoulder,
    PadButton::LeftTrigger,
    PadButton::RightTrigger,
    PadButton::Back,
    PadButton::Start,
    PadButton::LeftStick,
    PadButton::RightStick,
    PadButton::DpadUp,
    PadButton::DpadDown,
    PadButton::DpadLeft,
    PadButton::DpadRight,
};

void push(const PageInput::Event& event) {
    pageInput().events.push_back(event);
    wakeFromNap();
}

}  // namespace

}  // namespace vex::hosts

using vex::hosts::PageInput;
using vex::hosts::pageInput;
using vex::hosts::wakeFromNap;

extern "C" {

// 1 when the key reaches the game (the page then keeps it from scrolling or the like).
EMSCRIPTEN_KEEPALIVE int vex_key(const char* code, const char* key, int down) {
    auto event = vex::hosts::translateBrowserKey(code, key, down != 0);
    if (!event) return 0;
    PageInput::Event e;
    e.key = *event;
    vex::hosts::push(e);
    return 1;
}

EMSCRIPTEN_KEEPALIVE void vex_pause_key() {
    pageInput().pauseToggle = true;
    wakeFromNap();
}

EMSCRIPTEN_KEEPALIVE void vex_mouse_move(int dx, int dy) {
    vex::hosts::push({PageInput::Kind::MouseMove, {}, dx, dy, 0});
}

// button: 0 left, 1 right, 2 middle.
EMSCRIPTEN_KEEPALIVE void vex_mouse_button(int button, int down) {
    vex::hosts::push({PageInput::Kind::MouseButton, {}, 0, button, down});
}

EMSCRIPTEN_KEEPALIVE void vex_pad_button(int pad, int index, int down) {
    if (index < 0 || index >= static_cast<int>(std::size(vex::hosts::kStandardButtons))) return;
    const auto button = vex::hosts::kStandardButtons[index];
    vex::hosts::push({PageInput::Kind::PadButton, {}, pad, static_cast<int>(button), down});
}

// axis 0 left stick across, 1 down; value -32768..32767.
EMSCRIPTEN_KEEPALIVE void vex_pad_axis(int pad, int axis, int value) {
    if (axis > 1) return;
    const auto which = axis == 0 ? vex::hosts::PadAxis::LeftX : vex::hosts::PadAxis::LeftY;
    vex::hosts::push({PageInput::Kind::PadAxis, {}, pad, static_cast<int>(which), value});
}

EMSCRIPTEN_KEEPALIVE void vex_pad_gone(int pad) {
    vex::hosts::push({PageInput::Kind::PadGone, {}, pad, 0, 0});
}

EMSCRIPTEN_KEEPALIVE void vex_focus(int focused) {
    pageInput().focused = focused != 0;
    wakeFromNap();
}

EMSCRIPTEN_KEEPALIVE void vex_audio(int sampleRate) {
    pageInput().audioRate = sampleRate;
    pageInput().audioChanged = true;
    wakeFromNap();
}

EMSCRIPTEN_KEEPALIVE void vex_run_script(const char* text) {
    pageInput().script = std::string(text);
    wakeFromNap();
}

// The busy-loop count of the Game speed chosen; the running game keeps its own.
EMSCRIPTEN_KEEPALIVE void vex_game_speed(int busyLoops) {
    pageInput().busyLoops = busyLoops;
}

// A replay to watch, and the name its problems are told by.
EMSCRIPTEN_KEEPALIVE void vex_watch(const char* text, const char* name) {
    pageInput().watch = std::string(text);
    pageInput().watchName = std::string(name);
    wakeFromNap();
}

// The viewer's key (a ViewerKey), or for -1 a seek to `share` (0 to 1) of the replay.
EMSCRIPTEN_KEEPALIVE void vex_viewer_key(int key, double share) {
    if (key < 0)
        pageInput().seekShare = share;
    else
        pageInput().viewerKeys.push_back(key);
    wakeFromNap();
}

EMSCRIPTEN_KEEPALIVE void vex_restart() {
    pageInput().restart = true;
    wakeFromNap();
}

EMSCRIPTEN_KEEPALIVE const char* vex_dump() {
    return vex::hosts::sessionDump();
}

EMSCRIPTEN_KEEPALIVE const char* vex_tone_log() {
    return vex::hosts::sessionToneLog();
}

EMSCRIPTEN_KEEPALIVE double vex_game_time() {
    return vex::hosts::sessionGameTime();
}

}  // extern "C"
