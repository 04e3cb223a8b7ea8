// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/input_gate.h"

#include <algorithm>

#include "hosts/common/input/key_names.h"

namespace vex::hosts {

namespace {

// Pause has no make code of the PC's own: the game gets it only as a key it is bound to.
constexpr BoundKey kPauseKey{0x45, true};
constexpr std::uint8_t kEnter = 0x1C, kEsc = 0x01, kSpace = 0x39;

GateAction hostAction(GateAction::Kind kind) {
    GateAction action;
    action.kind = kind;
    return action;
}

GateAction windowAction(WindowKey key) {
    GateAction action = hostAction(GateAction::Kind::WindowKey);
    action.windowKey = key;
    return action;
}

GateAction menuAction(MenuKey key) {
    GateAction action = hostAction(GateAction::Kind::MenuKey);
    action.menuKey = key;
    return action;
}

std::optional<WindowKey> windowKeyOf(HostKey key) {
    switch (key) {
        case HostKey::VolumeDown:
            return WindowKey::VolumeDown;
        case HostKey::VolumeUp:
            return WindowKey::VolumeUp;
        case HostKey::Screenshot:
            return WindowKey::Screenshot;
        // Left out because this key opens or closes the menu instead, which key and menuKey handle
        // themselves.
        case HostKey::Options:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// The pressed flag is ignored, so a press and its release count as the same input.
bool InputGate::GameInput::sameAs(const GameInput& other) const {
    if (isButton != other.isButton) return false;
    if (isButton) return button == other.button;
    return key.scanCode == other.key.scanCode && key.extended == other.key.extended;
}

// The iterator is good only until down_ is next added to or erased from.
std::vector<InputGate::Down>::iterator InputGate::find(int device, BoundKey what) {
    return std::find_if(down_.begin(), down_.end(), [&](const Down& down) {
        return down.device == device && down.what == what;
    });
}

void InputGate::togglePause() {
    if (pausing_) sync_.setPaused(PauseReason::Manual, !sync_.pausedFor(PauseReason::Manual));
}

// The order of the tests decides who owns a press: the window's keys, then Spare while the game's
// input is off, then the menu, then the bindings. Whoever takes it, the press is entered in down_,
// so that repeats are swallowed and the release finds its entry.
GateAction InputGate::key(platform::HostPort& machine, platform::GameTime now,
                          const platform::KeyEvent& typed, Modifiers held) {
    const BoundKey what = boundKeyOf(typed);
    // Releases are matched by the physical key before any other test, so opening the menu or
    // changing a binding between press and release cannot strand an entry.
    if (!typed.pressed) {
        released(machine, now, kKeyboard, what);
        return {};
    }
    if (find(kKeyboard, what) != down_.end()) return {};  // a repeat: the machine makes its own
    auto hostTakes = [&](GateAction action) {
        // With no game input in the entry, its release sends nothing and endOfEvents passes over
        // it, even if the menu or pause has ended by then.
        down_.push_back({kKeyboard, what, std::nullopt, false});
        return action;
    };
    // The extended flag is not looked at, so the keypad's Enter works here too.
    if (held.alt && typed.scanCode == kEnter) return hostTakes(windowAction(WindowKey::Fullscreen));
    // As in the terminal it was started from: the program ends, the high score kept.
    if (held.ctrl && what == pcKey("c")) return hostTakes(hostAction(GateAction::Kind::Quit));
    const std::optional<HostKey> host = hostKeyOf(what);
    if (host && windowKeyOf(*host)) return hostTakes(windowAction(*windowKeyOf(*host)));
    if (!gameInput_) {
        GateAction spare = hostAction(GateAction::Kind::Spare);
        spare.typed = what;
        spare.shift = held.shift;
        return hostTakes(spare);
    }
    if (menu_ && menu_->isOpen()) return hostTakes(menuKey(typed));
    if (menu_ && host == HostKey::Options) return hostTakes(hostAction(GateAction::Kind::OpenMenu));

    const KeyBindings::Resolved resolved = (bindings_ ? *bindings_ : defaults_).resolve(typed);
    std::optional<GameInput> forGame;
    switch (resolved.kind) {
        case KeyBindings::Resolved::Kind::Pause:
            // The pause key pauses and resumes play; away from play it is an ordinary key, as
            // it always was.
            if (inPlay(machine) || sync_.pausedFor(PauseReason::Manual)) {
                togglePause();
                return hostTakes({});
            }
            // The key goes as typed, with no binding applied. The Pause key itself stays out,
            // having no make code to send.
            if (what != kPauseKey) forGame = GameInput{false, typed};
            break;
        case KeyBindings::Resolved::Kind::Game:
            // Pause is dropped only when it resolves to its own code; bound to some other key, it
            // sends that key's code.
            if (what != kPauseKey || resolved.key.scanCode != typed.scanCode)
                forGame = GameInput{false, resolved.key};
            break;
        // The game gets nothing, but the press is still entered in down_ below, so that its
        // repeats are swallowed.
        case KeyBindings::Resolved::Kind::Ignore:
            break;
    }
    return pressed(machine, now, kKeyboard, what, forGame);
}

GateAction InputGate::menuKey(const platform::KeyEvent& typed) const {
    // While a new key is asked for, every key but Esc is the answer.
    const bool esc = typed.scanCode == kEsc && !typed.extended;
    // Esc falls through to Back, which leaves it as the one key that cannot be given as an answer.
    // The options key is an answer too while the menu waits.
    if (menu_->waitingForKey() && !esc) {
        GateAction action = hostAction(GateAction::Kind::MenuTyped);
        action.typed = boundKeyOf(typed);
        return action;
    }
    if (esc) return menuAction(MenuKey::Back);
    if (typed.scanCode == kEnter || (typed.scanCode == kSpace && !typed.extended))
        return menuAction(MenuKey::Choose);
    if (hostKeyOf(boundKeyOf(typed)) == HostKey::Options)
        return hostAction(GateAction::Kind::CloseMenu);
    // Without the extended flag these same codes are the keypad's digits, which do not move the
    // menu.
    if (!typed.extended) return {};
    switch (typed.scanCode) {
        case 0x48:
            return menuAction(MenuKey::Up);
        case 0x50:
            return menuAction(MenuKey::Down);
        case 0x4B:
            return menuAction(MenuKey::Left);
        case 0x4D:
            return menuAction(MenuKey::Right);
        default:
            return {};
    }
}

// With the gate closed the entry stays undelivered and endOfEvents hands it over once the game
// runs. If it is let go before that, the entry is gone and the game never hears of it.
GateAction InputGate::pressed(platform::HostPort& machine, platform::GameTime now, int device,
                              BoundKey what, std::optional<GameInput> forGame) {
    Down down{device, what, forGame, false};
    if (forGame && open()) {
        give(machine, now, *forGame);
        down.delivered = true;
    }
    down_.push_back(down);
    return {};
}

void InputGate::released(platform::HostPort& machine, platform::GameTime now, int device,
                         BoundKey what) {
    auto found = find(device, what);
    if (found == down_.end()) return;  // never seen going down, or let go at a focus loss
    // Copied and erased before takeBack, which searches down_ for other holders and must not find
    // this one.
    const Down down = *found;
    down_.erase(found);
    // While the game stands still, it is let go when the game runs again.
    if (down.delivered && open()) takeBack(machine, now, *down.forGame);
}

// If another device already holds the same input, nothing is sent. The caller still marks its own
// entry delivered, so that takeBack knows of both holders.
void InputGate::give(platform::HostPort& machine, platform::GameTime now, const GameInput& input) {
    auto same = [&](const GameInput& held) { return held.sameAs(input); };
    if (std::any_of(held_.begin(), held_.end(), same)) return;
    held_.push_back(input);
    send(machine, now, input, true);
}

void InputGate::takeBack(platform::HostPort& machine, platform::GameTime now,
                         const GameInput& input) {
    // Two devices holding one key: the game lets go when the last one does.
    const bool stillDown = std::any_of(down_.begin(), down_.end(), [&](const Down& down) {
        return down.delivered && down.forGame->sameAs(input);
    });
    if (stillDown) return;
    auto held = std::find_if(held_.begin(), held_.end(),
                             [&](const GameInput& h) { return h.sameAs(input); });
    if (held == held_.end()) return;
    // Copied because the erase ends the life of the element the iterator points at.
    const GameInput given = *held;
    held_.erase(held);
    send(machine, now, given, false);
}

// Whatever the gate sends as a key or button goes through here to the feed, and so into the
// record. The pressed flag stored in the key is overwritten by the direction asked for.
void InputGate::send(platform::HostPort& machine, platform::GameTime now, const GameInput& input,
                     bool down) {
    if (input.isButton) {
        feed_.deliverMouseButton(machine, now, input.button, down);
        return;
    }
    platform::KeyEvent key = input.key;
    key.pressed = down;
    feed_.deliverKey(machine, now, key);
}

GateAction InputGate::mouseMove(int dx, int dy, int x, int y) {
    if (menu_ && menu_->isOpen()) {
        GateAction action = hostAction(GateAction::Kind::MenuPointer);
        action.x = x;
        action.y = y;
        return action;
    }
    // Motion is summed up and sent once by endOfEvents, so moves of 3 and -1 reach the game as 2.
    // Motion during a pause is dropped, so the view does not jump on resuming.
    if (open() && gameInput_) {
        dx_ += dx;
        dy_ += dy;
    }
    return {};
}

GateAction InputGate::mouseButton(platform::HostPort& machine, platform::GameTime now,
                                  platform::MouseButton button, bool down, int x, int y) {
    // The button's number stands in for a scan code. It cannot be mixed up with a real key, since
    // find compares the device as well.
    const BoundKey what{static_cast<std::uint8_t>(button), false};
    if (!gameInput_) return {};
    // Handled before the menu is asked about, so a button pressed in play and let go in the menu
    // still loses its entry.
    if (!down) {
        released(machine, now, kMouse, what);
        return {};
    }
    if (find(kMouse, what) != down_.end()) return {};
    if (menu_ && menu_->isOpen()) {
        // The menu's click is entered without a game input, so its release means nothing to the
        // game even if the click closed the menu.
        down_.push_back({kMouse, what, std::nullopt, false});
        if (button != platform::MouseButton::Left) return {};
        GateAction action = hostAction(GateAction::Kind::MenuPointer);
        action.x = x;
        action.y = y;
        action.click = true;
        return action;
    }
    GameInput input;
    input.isButton = true;
    input.button = button;
    return pressed(machine, now, kMouse, what, input);
}

GateAction InputGate::menuPad(PadButton button) const {
    // While a new key is asked for, a pad button is the answer too; the D-pad cancels.
    if (menu_->waitingForKey() && bindable(button)) {
        GateAction action = hostAction(GateAction::Kind::MenuPadTyped);
        action.padButton = button;
        return action;
    }
    // Only buttons that cannot be bound get this far. Guide is let through so that it closes the
    // menu below.
    if (menu_->waitingForKey() && button != PadButton::Guide) return menuAction(MenuKey::Back);
    switch (button) {
        case PadButton::DpadUp:
            return menuAction(MenuKey::Up);
        case PadButton::DpadDown:
            return menuAction(MenuKey::Down);
        case PadButton::DpadLeft:
            return menuAction(MenuKey::Left);
        case PadButton::DpadRight:
            return menuAction(MenuKey::Right);
        case PadButton::A:
            return menuAction(MenuKey::Choose);
        case PadButton::B:
        case PadButton::Back:
            return menuAction(MenuKey::Back);
        case PadButton::Guide:
            return hostAction(GateAction::Kind::CloseMenu);
        default:
            return {};
    }
}

GateAction InputGate::padButton(platform::HostPort& machine, platform::GameTime now, int pad,
                                PadButton button, bool down) {
    if (!gameInput_) return {};
    // The first event of a pad creates its state here.
    Pad& state = pads_[pad];
    const bool menuOpen = menu_ && menu_->isOpen();
    // What the menu or the pause took never reaches the mapper, so its release sends nothing.
    if (down && menuOpen) return menuPad(button);
    if (down && menu_ && button == PadButton::Guide) return hostAction(GateAction::Kind::OpenMenu);
    // Back waits for its release, since only then is it known whether Start came with it. With no
    // menu there is nothing to wait for and it goes straight through.
    if (menu_ && button == PadButton::Back) {
        if (down) {
            state.backDown = true;
            state.backUsed = false;
            return {};
        }
        // A Back pressed inside the menu never set backDown, so letting it go after the menu has
        // closed sends nothing.
        const bool alone = state.backDown && !state.backUsed;
        state.backDown = false;
        if (alone) {
            // The press was held back, so both halves are sent now, at the same time.
            padPress(machine, now, pad, button, true);
            padPress(machine, now, pad, button, false);
        }
        return {};
    }
    if (down && menu_ && button == PadButton::Start && state.backDown) {
        // Marks Back as spent, so letting it go does not also send its own key.
        state.backUsed = true;
        return hostAction(GateAction::Kind::OpenMenu);
    }
    padPress(machine, now, pad, button, down);
    return {};
}

void InputGate::padPress(platform::HostPort& machine, platform::GameTime now, int pad,
                         PadButton button, bool down) {
    const PadBindings& bindings = padBindings_ ? *padBindings_ : padDefaults_;
    // The pause buttons pause play, and resume a pause the player took from any screen.
    if (down && bindings.has(Action::Pause, button) &&
        (inPlay(machine) || sync_.pausedFor(PauseReason::Manual))) {
        // Taken even when pausing is not allowed; togglePause then does nothing. The mapper never
        // sees this press and so ignores its release.
        togglePause();
        return;
    }
    const PadScreen screen = padScreenOf(machine.screenMode(), machine.keyboardMode());
    padKeys(machine, now, pad, pads_[pad].mapper.button(button, down, screen, bindings).keys);
}

void InputGate::padAxis(platform::HostPort& machine, platform::GameTime now, int pad, PadAxis axis,
                        int value) {
    if (!gameInput_) return;
    // The mapper follows the stick during a pause too; the keys it makes wait in down_ until the
    // game runs.
    padKeys(machine, now, pad, pads_[pad].mapper.axis(axis, value).keys);
}

void InputGate::padGone(platform::HostPort& machine, platform::GameTime now, int pad) {
    auto found = pads_.find(pad);
    if (found == pads_.end()) return;
    // The releases must go out before the erase, since the mapper is what knows which keys the pad
    // held.
    padKeys(machine, now, pad, found->second.mapper.releaseAll().keys);
    pads_.erase(found);
}

// The pad's number serves as the device in down_, so it must differ from kKeyboard (-1) and kMouse
// (-2). There is one entry for each pad and key, which released counts on, as it erases a single
// one.
void InputGate::padKeys(platform::HostPort& machine, platform::GameTime now, int pad,
                        const std::vector<platform::KeyEvent>& keys) {
    for (const platform::KeyEvent& key : keys) {
        const BoundKey what = boundKeyOf(key);
        if (!key.pressed)
            released(machine, now, pad, what);
        else if (find(pad, what) == down_.end())
            pressed(machine, now, pad, what, GameInput{false, key});
    }
}

void InputGate::focus(platform::HostPort& machine, platform::GameTime now, bool gained) {
    focused_ = gained;
    if (gained) {
        sync_.setPaused(PauseReason::Focus, false);
        return;
    }
    // The player cannot hold keys in another window: all is let go, and what the devices
    // send when the focus comes back starts afresh.
    down_.clear();
    // The mappers are reset without asking for their releases; the loop below sends those from
    // held_, which covers the devices together.
    for (auto& [id, state] : pads_) state = Pad{};
    // Sent even if the game is paused, unlike an ordinary release, so that held_ and down_ are
    // both empty afterwards.
    while (!held_.empty()) {
        const GameInput given = held_.back();
        held_.pop_back();
        send(machine, now, given, false);
    }
    dx_ = dy_ = 0;
    if (pauseOnFocusLoss_ && pausing_) sync_.setPaused(PauseReason::Focus, true);
}

// Away from play, with no pause taken by the player, the request does nothing.
void InputGate::pauseAsked(const platform::HostPort& machine) {
    if (inPlay(machine) || sync_.pausedFor(PauseReason::Manual)) togglePause();
}

// Call it after each batch even if the batch was empty of keys, since this is where changes made
// during a pause reach the game. If A was held and let go while B went down, the game gets A's
// release, then B's press.
void InputGate::endOfEvents(platform::HostPort& machine, platform::GameTime now) {
    if (!open()) {
        dx_ = dy_ = 0;
        return;
    }
    // Let go of what was let go meanwhile, then press what went down and is still down.
    for (std::size_t i = held_.size(); i-- > 0;) {
        const GameInput given = held_[i];
        // Only delivered entries count. A key let go and pressed again during the pause has a new,
        // undelivered one, so the game gets a release here and a fresh press below.
        const bool stillDown = std::any_of(down_.begin(), down_.end(), [&](const Down& down) {
            return down.delivered && down.forGame->sameAs(given);
        });
        if (stillDown) continue;
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        send(machine, now, given, false);
    }
    for (Down& down : down_) {
        // Entries the host took have no game input and are passed over, so a key that closed the
        // menu is not pressed in the game.
        if (!down.forGame || down.delivered) continue;
        down.delivered = true;
        give(machine, now, *down.forGame);
    }
    if (dx_ != 0 || dy_ != 0) feed_.deliverMouseMove(machine, now, dx_, dy_);
    dx_ = dy_ = 0;
}

}  // namespace vex::hosts
