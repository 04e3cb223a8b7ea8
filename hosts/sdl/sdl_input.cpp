// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sdl_input.h"

#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/sdl_keys.h"

namespace vex::hosts {

namespace {

// Turns SDL's event queue into calls on the input gate and the window's event handler. The host
// calls pump, which drains the queue: focus changes, keys, mouse and gamepad events go to the
// gate, and the action the gate answers with for a key, mouse event or pad button goes straight to
// the window handler. Gamepad events take a detour through handleController, which keeps the table
// of open pads that the button and axis cases look their sender up in. That same table tells the
// host whether it may sleep on the display alone. Closing the window leaves by exception.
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
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return PadButton::RightStick;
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

// Buttons beyond these three, such as the side buttons, give nothing, and pump drops them before
// the gate hears of them.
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

// The exception unwinds out of pump, so events still queued stay unread and endOfEvents is not
// reached. Being noreturn, it lets the cases that call it go without a break.
[[noreturn]] void windowClosed() {
    throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
}

}  // namespace

SdlInput::SdlInput() {
    // No pad support is no reason to stop.
    QuietStderr quiet;
    // Must start while `quiet` is alive, which is until the constructor ends.
    padSubsystem_.emplace(SDL_INIT_GAMECONTROLLER);
}

// The null event leaves what arrived in the queue, so the next pump still handles it. The host
// rounds its wait up: 2,500,000 ns becomes 3 ms, and the timeout is never 0.
void SdlInput::waitForEvent(int millis) {
    SDL_WaitEventTimeout(nullptr, millis);
}

// SDL_HasEvents looks only at what is already queued and gathers nothing new. One open pad makes
// this true for good, so the host then pumps at its 8 ms period instead of leaving quiet stretches
// of up to 100 ms.
bool SdlInput::mayHaveNewsOfItsOwn() const {
    return !pads_.empty() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

void SdlInput::captureMouse(bool on) {
    // The host calls this for each frame it offers, so SDL is asked only when the state changes.
    if (on == captured_) return;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    captured_ = on;
}

void SdlInput::pump(platform::HostPort& machine, platform::GameTime now, InputGate& gate,
                    WindowEvents& window) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                windowClosed();
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        gate.focus(machine, now, false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        gate.focus(machine, now, true);
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        window.windowChanged(WindowChange::Moved);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    // Either way the window's content needs drawing again, even if the game's
                    // screen has not changed since the last frame.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        window.windowChanged(WindowChange::Uncovered);
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        windowClosed();
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (event.key.repeat != 0) break;  // the machine makes its own repeats
                auto typed = translateKey(event.key);
                if (!typed) break;
                // Each mask covers the left and the right key, so either one counts as held.
                const Uint16 mod = event.key.keysym.mod;
                const InputGate::Modifiers held{(mod & KMOD_ALT) != 0, (mod & KMOD_SHIFT) != 0,
                                                (mod & KMOD_CTRL) != 0};
                window.act(gate.key(machine, now, *typed, held));
                break;
            }
            case SDL_MOUSEMOTION:
                // Both forms are passed on: relative movement goes on while the mouse is captured,
                // and the position is what the host finds a menu line with.
                window.act(gate.mouseMove(event.motion.xrel, event.motion.yrel, event.motion.x,
                                          event.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                auto button = mouseButton(event.button.button);
                if (!button) break;
                window.act(gate.mouseButton(machine, now, *button,
                                            event.type == SDL_MOUSEBUTTONDOWN, event.button.x,
                                            event.button.y));
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                handleController(event, machine, now, gate, window);
                break;
            default:
                break;
        }
    }
    // Runs once per pump after the queue is empty, even if it held nothing.
    gate.endOfEvents(machine, now);
}

void SdlInput::handleController(const SDL_Event& event, platform::HostPort& machine,
                                platform::GameTime now, InputGate& gate, WindowEvents& window) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // For this event `which` is a device index; the removal, button and axis events carry
            // the instance id instead. Hence the id is asked of the opened controller and used as
            // the key.
            SdlPtr<SDL_GameController> controller(SDL_GameControllerOpen(event.cdevice.which));
            if (!controller) return;
            const SDL_JoystickID id =
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
            // A pad reported twice keeps its first entry and trigger states, and the second handle
            // goes with `controller`. A new pad starts with both triggers up.
            if (pads_.count(id) == 0) pads_.emplace(id, Pad{std::move(controller), {}});
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto pad = pads_.find(event.cdevice.which);
            if (pad == pads_.end()) return;
            // The gate is told before the erase, because `pad->first` is not valid after it.
            gate.padGone(machine, now, pad->first);
            pads_.erase(pad);
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto button = padButton(event.cbutton.button);
            // A button from a pad that was never opened, or one with no PadButton of its own, is
            // ignored.
            if (pads_.count(event.cbutton.which) == 0 || !button) return;
            window.act(gate.padButton(machine, now, event.cbutton.which, *button,
                                      event.type == SDL_CONTROLLERBUTTONDOWN));
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto pad = pads_.find(event.caxis.which);
            if (pad == pads_.end()) return;
            // The triggers are buttons to bind, as in the browser's gamepad layout.
            const int trigger = event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT    ? 0
                                : event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? 1
                                                                                       : -1;
            if (trigger >= 0) {
                bool& held = pad->second.triggers[trigger];
                // A trigger reports many positions on one pull, but the gate should get one press
                // and one release. With held false, values are dropped until triggerHeld answers
                // true; that one flips held and sends the press, and the following ones are
                // dropped until it answers false.
                if (triggerHeld(held, event.caxis.value) == held) return;
                held = !held;
                window.act(gate.padButton(
                    machine, now, event.caxis.which,
                    trigger == 0 ? PadButton::LeftTrigger : PadButton::RightTrigger, held));
                return;
            }
            // Axes other than the left stick's two still reach the gate, as Other. Unlike buttons,
            // an axis brings back no action for the window.
            PadAxis axis = PadAxis::Other;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) axis = PadAxis::LeftX;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) axis = PadAxis::LeftY;
            gate.padAxis(machine, now, event.caxis.which, axis, event.caxis.value);
            return;
        }
        default:
            return;
    }
}

}  // namespace vex::hosts
