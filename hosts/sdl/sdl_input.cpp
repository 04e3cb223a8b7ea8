// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sdl_input.h"

#include <algorithm>

#include "hosts/common/pacing/host_sync.h"
#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/sdl_keys.h"

namespace vex::hosts {

namespace {

std::optional<PadButton> padButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return PadButton::Guide;
        default:
            return std::nullopt;
    }
}

std::optional<WindowKey> windowKey(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_F12:
            return WindowKey::Screenshot;
        case SDL_SCANCODE_F9:
            return WindowKey::VolumeDown;
        case SDL_SCANCODE_F10:
            return WindowKey::VolumeUp;
        default:
            return std::nullopt;
    }
}

std::optional<platform::MouseButton> mouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return platform::MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return platform::MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return platform::MouseButton::Middle;
        default:
            return std::nullopt;
    }
}

[[noreturn]] void windowClosed() {
    throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
}

}  // namespace

SdlInput::SdlInput(InputFeed& feed) : feed_(feed) {
    // No pad support is no reason to stop.
    QuietStderr quiet;
    padSubsystem_.emplace(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::waitForEvent(int millis) {
    SDL_WaitEventTimeout(nullptr, millis);
}

bool SdlInput::mayHaveNewsOfItsOwn() const {
    return !pads_.empty() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

void SdlInput::captureMouse(bool on) {
    if (on == captured_) return;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    captured_ = on;
}

void SdlInput::dropHeld() {
    for (auto& [id, pad] : pads_) pad.mapper.releaseAll();
    pendingDx_ = pendingDy_ = 0;
}

namespace {

std::optional<ViewerKey> viewerKeyOf(const SDL_Keysym& key) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    switch (key.scancode) {
        case SDL_SCANCODE_SPACE:
        case SDL_SCANCODE_P:
        case SDL_SCANCODE_PAUSE:
            return ViewerKey::PauseToggle;
        case SDL_SCANCODE_1:
            return ViewerKey::Speed1;
        case SDL_SCANCODE_2:
            return ViewerKey::Speed2;
        case SDL_SCANCODE_4:
            return ViewerKey::Speed4;
        case SDL_SCANCODE_8:
            return ViewerKey::Speed8;
        case SDL_SCANCODE_F:
            return ViewerKey::FasterCycle;
        case SDL_SCANCODE_LEFT:
            return shift ? ViewerKey::BackLong : ViewerKey::Back;
        case SDL_SCANCODE_RIGHT:
            return shift ? ViewerKey::ForwardLong : ViewerKey::Forward;
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_PAGEDOWN:
            return ViewerKey::BackLong;
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_PAGEUP:
            return ViewerKey::ForwardLong;
        case SDL_SCANCODE_HOME:
        case SDL_SCANCODE_R:
            return ViewerKey::Restart;
        case SDL_SCANCODE_END:
            return ViewerKey::End;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_Q:
            return ViewerKey::Quit;
        default:
            return std::nullopt;
    }
}

}  // namespace

void SdlInput::pump(platform::HostPort& machine, platform::GameTime now, InputOwner& owner) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // A viewer's keys drive the player; the window's own keys still work, and nothing else
        // reaches the game.
        if (owner.watching()) {
            if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
                if (auto own = windowKey(event.key.keysym.scancode))
                    owner.windowKey(*own);
                else if (auto viewer = viewerKeyOf(event.key.keysym))
                    owner.viewerKey(*viewer);
                continue;
            }
            if (event.type != SDL_QUIT && event.type != SDL_WINDOWEVENT) continue;
        }
        switch (event.type) {
            case SDL_QUIT:
                windowClosed();
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        owner.windowChanged(WindowChange::FocusLost, now);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        owner.windowChanged(WindowChange::FocusGained, now);
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        owner.windowChanged(WindowChange::Moved, now);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        owner.windowChanged(WindowChange::Uncovered, now);
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        windowClosed();
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                handleKey(event.key, machine, now, owner);
                break;
            case SDL_MOUSEMOTION:
                if (owner.menuOpen()) owner.menuPointer(event.motion.x, event.motion.y, false);
                if (owner.paused()) break;
                pendingDx_ += event.motion.xrel;
                pendingDy_ += event.motion.yrel;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                if (owner.menuOpen() && down && event.button.button == SDL_BUTTON_LEFT)
                    owner.menuPointer(event.button.x, event.button.y, true);
                auto button = mouseButton(event.button.button);
                if (!button) break;
                // As with keys, a button the game never saw go down is not let go to it either.
                const unsigned bit = 1u << static_cast<unsigned>(*button);
                if (down && owner.paused()) {
                    buttonsHeldBack_ |= bit;
                } else if (!down && (buttonsHeldBack_ & bit) != 0) {
                    buttonsHeldBack_ &= ~bit;
                } else {
                    feed_.deliverMouseButton(machine, now, *button, down);
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                handleController(event, machine, now, owner);
                break;
            default:
                break;
        }
    }
    if (pendingDx_ != 0 || pendingDy_ != 0) {
        feed_.deliverMouseMove(machine, now, pendingDx_, pendingDy_);
        pendingDx_ = pendingDy_ = 0;
    }
}

void SdlInput::handleKey(const SDL_KeyboardEvent& key, platform::HostPort& machine,
                         platform::GameTime now, InputOwner& owner) {
    if (key.repeat != 0) return;  // the machine makes its own repeats
    const SDL_Scancode code = key.keysym.scancode;
    const bool down = key.type == SDL_KEYDOWN;
    // A key whose press the game never saw does not send it a release either.
    if (!down) {
        auto held = std::find(swallowed_.begin(), swallowed_.end(), code);
        if (held != swallowed_.end()) {
            swallowed_.erase(held);
            return;
        }
    }
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (enter && down && (key.keysym.mod & KMOD_ALT) != 0) {
        owner.windowKey(WindowKey::Fullscreen);
        swallowEnterRelease_ = true;
        return;
    }
    if (enter && !down && swallowEnterRelease_) {
        swallowEnterRelease_ = false;
        return;
    }
    if (auto own = windowKey(code)) {
        if (down) owner.windowKey(*own);
        return;
    }
    if (down && (owner.menuOpen() || code == SDL_SCANCODE_F1)) {
        if (owner.menuOpen())
            menuKeyPress(key, owner);
        else
            owner.openMenu();
        swallowed_.push_back(code);
        return;
    }
    auto translated = translateKey(key);
    if (!translated) return;
    const KeyBindings::Resolved resolved = owner.bindings().resolve(*translated);
    const bool pauseKey = resolved.kind == KeyBindings::Resolved::Kind::Pause;
    if (down && isPauseKeyInPlay(false, pauseKey, machine.keyboardMode())) {
        owner.togglePause();
        swallowed_.push_back(code);
        return;
    }
    if (down && owner.paused()) {
        // The pause key also resumes a pause that began in play; other keys wait.
        if (pauseKey && owner.pausedByPlayer()) owner.togglePause();
        swallowed_.push_back(code);
        return;
    }
    // Pause has no key of the PC's own: the game gets it only as the key it is bound to.
    const bool ownCode = code != SDL_SCANCODE_PAUSE;
    switch (resolved.kind) {
        case KeyBindings::Resolved::Kind::Game:
            if (ownCode || resolved.key.scanCode != translated->scanCode)
                feed_.deliverKey(machine, now, resolved.key);
            return;
        case KeyBindings::Resolved::Kind::Pause:
            // Away from play the pause key is an ordinary key, as it always was.
            if (ownCode) feed_.deliverKey(machine, now, *translated);
            return;
        case KeyBindings::Resolved::Kind::Ignore:
            return;
    }
}

void SdlInput::menuKeyPress(const SDL_KeyboardEvent& key, InputOwner& owner) {
    auto typed = translateKey(key);
    // While a new key is asked for, every key but Esc is the answer.
    if (owner.menuWaitingForKey() && key.keysym.scancode != SDL_SCANCODE_ESCAPE) {
        if (typed) owner.menuTyped(boundKeyOf(*typed));
        return;
    }
    switch (key.keysym.scancode) {
        case SDL_SCANCODE_UP:
            return owner.menuKey(MenuKey::Up);
        case SDL_SCANCODE_DOWN:
            return owner.menuKey(MenuKey::Down);
        case SDL_SCANCODE_LEFT:
            return owner.menuKey(MenuKey::Left);
        case SDL_SCANCODE_RIGHT:
            return owner.menuKey(MenuKey::Right);
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_SPACE:
            return owner.menuKey(MenuKey::Choose);
        case SDL_SCANCODE_ESCAPE:
            return owner.menuKey(MenuKey::Back);
        case SDL_SCANCODE_F1:
            return owner.closeMenu();
        default:
            return;
    }
}

void SdlInput::menuPadPress(PadButton button, InputOwner& owner) {
    switch (button) {
        case PadButton::DpadUp:
            return owner.menuKey(MenuKey::Up);
        case PadButton::DpadDown:
            return owner.menuKey(MenuKey::Down);
        case PadButton::DpadLeft:
            return owner.menuKey(MenuKey::Left);
        case PadButton::DpadRight:
            return owner.menuKey(MenuKey::Right);
        case PadButton::A:
            return owner.menuKey(MenuKey::Choose);
        case PadButton::B:
        case PadButton::Back:
            return owner.menuKey(MenuKey::Back);
        case PadButton::Guide:
            return owner.closeMenu();
        default:
            return;
    }
}

void SdlInput::deliverPad(const GamepadMapper::Output& output, platform::HostPort& machine,
                          platform::GameTime now, InputOwner& owner) {
    for (const platform::KeyEvent& key : output.keys) {
        // While paused only releases go through; presses wait for the game to run.
        if (owner.paused() && key.pressed) continue;
        feed_.deliverKey(machine, now, key);
    }
    if (output.pauseToggle) owner.togglePause();
}

void SdlInput::handleController(const SDL_Event& event, platform::HostPort& machine,
                                platform::GameTime now, InputOwner& owner) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            SdlPtr<SDL_GameController> controller(SDL_GameControllerOpen(event.cdevice.which));
            if (!controller) return;
            const SDL_JoystickID id =
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
            if (pads_.count(id) == 0)
                pads_.emplace(id, Pad{std::move(controller), GamepadMapper{}});
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto pad = pads_.find(event.cdevice.which);
            if (pad == pads_.end()) return;
            deliverPad(pad->second.mapper.releaseAll(), machine, now, owner);
            pads_.erase(pad);
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto pad = pads_.find(event.cbutton.which);
            auto button = padButton(event.cbutton.button);
            if (pad == pads_.end() || !button) return;
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            if (owner.menuOpen() || *button == PadButton::Guide) {
                if (!down) return;
                if (owner.menuOpen())
                    menuPadPress(*button, owner);
                else
                    owner.openMenu();
                return;
            }
            const PadScreen screen = padScreenOf(machine.screenMode(), machine.keyboardMode());
            // Start resumes a pause from any screen it began on.
            if (down && owner.paused() && *button == PadButton::Start) {
                if (owner.pausedByPlayer()) owner.togglePause();
                return;
            }
            deliverPad(pad->second.mapper.button(*button, down, screen), machine, now, owner);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto pad = pads_.find(event.caxis.which);
            // The menu moves by the D-pad alone; what the stick did meanwhile is not the game's.
            if (pad == pads_.end() || owner.menuOpen()) return;
            PadAxis axis = PadAxis::Other;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) axis = PadAxis::LeftX;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) axis = PadAxis::LeftY;
            deliverPad(pad->second.mapper.axis(axis, event.caxis.value), machine, now, owner);
            return;
        }
        default:
            return;
    }
}

}  // namespace vex::hosts
