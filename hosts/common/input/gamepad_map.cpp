// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/gamepad_map.h"

#include "hosts/common/input/key_names.h"

namespace vex::hosts {

namespace {

// The stick counts as pushed past half way and let go below a third, so it does not flicker.
constexpr int kPush = 16384;
// The gap between the two limits is what holds a push steady: 12000 keeps a direction that is
// already held, but is too little to start a new one.
constexpr int kLetGo = 10923;
// These take the two lowest bits of a held_ entry; buttonSource starts at 4 so that no button
// shares a bit with them.
constexpr std::uint32_t kDpad = 1, kStick = 2;

// Slot 0 gives 4 and slot 3 gives 32. The slot count must fit in the 30 bits left above kDpad and
// kStick.
std::uint32_t buttonSource(std::size_t slot) {
    return 4u << slot;
}

// The lookup is dereferenced without a test, so the name must be one that keyFromName knows.
platform::KeyEvent named(const char* name, bool pressed) {
    platform::KeyEvent key = *keyFromName(name);
    key.pressed = pressed;
    return key;
}

// Indexed by Direction, so the order must stay that of the enum.
const char* kDirectionKeys[] = {"up", "down", "left", "right"};

}  // namespace

// The keyboard mode is asked first, so play wins whatever screen mode is set.
PadScreen padScreenOf(platform::ScreenMode screen, platform::KeyboardMode keyboard) {
    if (keyboard == platform::KeyboardMode::Game) return PadScreen::Play;
    if (screen == platform::ScreenMode::Text80) return PadScreen::FrontEnd;
    return PadScreen::Attract;
}

bool triggerHeld(bool wasHeld, int value) {
    return wasHeld ? value > kLetGo : value >= kPush;
}

// A key goes out only when the mask turns from zero to nonzero or back. With the D-pad on Up (1)
// the stick joining makes 3 and sends nothing, the D-pad leaving makes 2 and sends nothing, and
// the stick leaving makes 0 and sends the release.
void GamepadMapper::setSource(Direction direction, std::uint32_t source, bool on, Output& out) {
    const std::uint32_t before = held_[direction];
    held_[direction] = on ? (before | source) : (before & ~source);
    if ((before != 0) != (held_[direction] != 0))
        out.keys.push_back(named(kDirectionKeys[direction], held_[direction] != 0));
}

std::optional<GamepadMapper::Direction> GamepadMapper::arrowOf(Action action) {
    switch (action) {
        case Action::Up:
            return Up;
        case Action::Down:
            return Down;
        case Action::Left:
            return Left;
        case Action::Right:
            return Right;
        default:
            return std::nullopt;
    }
}

bool GamepadMapper::anotherHolds(std::size_t slot, Action action) const {
    for (std::size_t other = 0; other < kPadButtonCount; ++other)
        if (other != slot && buttonActions_[other] == action) return true;
    return false;
}

GamepadMapper::Output GamepadMapper::button(PadButton button, bool down, PadScreen screen,
                                            const PadBindings& bindings) {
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
    const std::size_t slot = static_cast<std::size_t>(button);
    std::optional<Action>& held = buttonActions_[slot];
    if (down == held.has_value()) return out;  // a press while held, a release never pressed
    // A release uses the action stored at the press, not today's binding, so a change of screen or
    // bindings while the button is down still releases the key that was pressed.
    std::optional<Action> action = down ? bindings.actionOf(button, screen) : held;
    // Nothing is stored for an unbound button or a pause, so its release finds the slot empty and
    // stops at the test above.
    if (!action || *action == Action::Pause) return out;
    held = down ? action : std::nullopt;
    // The arrows are held by whatever holds them: D-pad, stick or buttons.
    if (auto arrow = arrowOf(*action)) {
        setSource(*arrow, buttonSource(slot), down, out);
    } else if (!anotherHolds(slot, *action)) {
        platform::KeyEvent key = gameKeyOf(*action);
        key.pressed = down;
        out.keys.push_back(key);
    }
    return out;
}

GamepadMapper::Output GamepadMapper::axis(PadAxis axis, int value) {
    Output out;
    if (axis == PadAxis::Other) return out;
    const Direction negative = axis == PadAxis::LeftX ? Left : Up;
    const Direction positive = axis == PadAxis::LeftX ? Right : Down;
    // The reach is the distance towards one direction: LeftX at -20000 reaches 20000 to the left
    // and -20000 to the right, so only Left is pushed. The stick's own bit in held_ remembers the
    // last state.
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
    for (std::size_t slot = 0; slot < kPadButtonCount; ++slot) {
        const std::optional<Action> action = buttonActions_[slot];
        // The slot is cleared as the loop goes, so when two buttons share an action the earlier
        // one is skipped and the last one sends the single release. Arrow actions were let go by
        // the loop above.
        buttonActions_[slot].reset();
        if (!action || arrowOf(*action) || anotherHolds(slot, *action)) continue;
        platform::KeyEvent key = gameKeyOf(*action);
        key.pressed = false;
        out.keys.push_back(key);
    }
    return out;
}

}  // namespace vex::hosts
