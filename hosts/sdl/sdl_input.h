// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <SDL.h>

#include <array>
#include <map>
#include <optional>

#include "hosts/common/input/input_gate.h"
#include "hosts/sdl/sdl_handles.h"
#include "platform/host_port.h"

namespace vex::hosts {

enum class WindowChange { Moved, Uncovered };

// What the window does with what the input gate left it, and with the window's own events.
class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    virtual void act(const GateAction& action) = 0;
    virtual void windowChanged(WindowChange change) = 0;
};

// Keyboard, mouse and gamepads, from SDL's events to the input gate as PC input. Closing the
// window ends the run.
class SdlInput {
  public:
    SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Handles every waiting event; throws ProgramExit when the window is closed.
    void pump(platform::HostPort& machine, platform::GameTime now, InputGate& gate,
              WindowEvents& window);
    // The mouse moves the base only while the window holds it.
    void captureMouse(bool on);
    // Sleeps until an event comes or `millis` pass.
    static void waitForEvent(int millis);
    // Whether a pump could find anything without the display's help: a gamepad to read, or
    // events SDL queued itself.
    bool mayHaveNewsOfItsOwn() const;

  private:
    void handleController(const SDL_Event& event, platform::HostPort& machine,
                          platform::GameTime now, InputGate& gate, WindowEvents& window);

    std::optional<SdlSubsystem> padSubsystem_;
    bool captured_ = false;
    struct Pad {
        SdlPtr<SDL_GameController> controller;
        std::array<bool, 2> triggers{};  // left, right held as buttons
    };
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace vex::hosts
