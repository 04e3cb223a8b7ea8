// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/gamepad_map.h"

#include "hosts/common/input/key_names.h"

namespace vex::hosts {

namespace {

// The stick counts as pushed past half way and let go below a third, so it does not flicker.
constexpr int kPush = 16384;
constexpr int kLetGo = 10923;
constexpr int kDpad = 1, kStick = 2;

platform::KeyEvent named(const char* name, bool pressed) {
    platform::KeyEvent key = *keyFromName(name);
    key.pressed = pressed;
    return key;
}

const char* kDirectionKeys[] = {"up", "down", "left", "right"};

}  // namespace

PadScreen padScreenOf(platform::ScreenMode screen, platform::KeyboardMode keyboard) {
    if (keyboard == platform::KeyboardMode::Game) return PadScreen::Play;
    if (screen == platform::ScreenMode::Text80) return PadScreen::FrontEnd;
    return PadScreen::Attract;
}

void GamepadMapper::setSource(Direction direction, int source, bool on, Output& out) {
    const std::uint8_t before = held_[direction];
    held_[direction] = on ? (before | source) : (before & ~source);
    if ((before != 0) != (held_[direction] != 0))
        out.keys.push_back(named(kDirectionKeys[direction], held_[direction] != 0));
}

GamepadMapper::Output GamepadMapper::button(PadButton button, bool down, PadScreen screen) {
    Output out;
    switch (button) {
        case PadButton::DpadUp:
            setSource(Up, kDpad, down, out);
            return out;
        case PadButton::DpadDown:
            setSource(Down, kDpad, down, out);
            return out;
        case PadButton::DpadLeft:
            setSource(Left, kDpad, down, out);
            return out;
        case PadButton::DpadRight:
            setSource(Right, kDpad, down, out);
            return out;
        case PadButton::Guide:
        case PadButton::Other:
            return out;
        default:
            break;
    }
    const int slot = static_cast<int>(button);  // A, B, Back, Start, X come first
    std::optional<platform::KeyEvent>& held = buttonKeys_[slot];
    if (!down) {
        if (held) {
            held->pressed = false;
            out.keys.push_back(*held);
            held.reset();
        }
        return out;
    }
    if (held) return out;
    const char* name = nullptr;
    if (button == PadButton::A) name = "space";
    if (button == PadButton::B) name = "s";
    if (button == PadButton::Back) name = "esc";
    if (button == PadButton::Start) {
        if (screen == PadScreen::Play) return out;
        name = screen == PadScreen::Attract ? "1" : "enter";
    }
    if (button == PadButton::X) {
        if (screen != PadScreen::Attract) return out;
        name = "2";
    }
    held = named(name, true);
    out.keys.push_back(*held);
    return out;
}

GamepadMapper::Output GamepadMapper::axis(PadAxis axis, int value) {
    Output out;
    if (axis == PadAxis::Other) return out;
    const Direction negative = axis == PadAxis::LeftX ? Left : Up;
    const Direction positive = axis == PadAxis::LeftX ? Right : Down;
    auto update = [&](Direction direction, int reach) {
        const bool was = (held_[direction] & kStick) != 0;
        const bool now = was ? reach > kLetGo : reach >= kPush;
        if (now != was) setSource(direction, kStick, now, out);
    };
    update(negative, -value);
    update(positive, value);
    return out;
}

GamepadMapper::Output GamepadMapper::releaseAll() {
    Output out;
    for (int direction = 0; direction < kDirections; ++direction)
        if (held_[direction] != 0) {
            held_[direction] = 0;
            out.keys.push_back(named(kDirectionKeys[direction], false));
        }
    for (auto& held : buttonKeys_)
        if (held) {
            held->pressed = false;
            out.keys.push_back(*held);
            held.reset();
        }
    return out;
}

}  // namespace vex::hosts
