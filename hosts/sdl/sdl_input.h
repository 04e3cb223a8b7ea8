// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <SDL.h>

#include <map>
#include <optional>
#include <vector>

#include "hosts/common/input/gamepad_map.h"
#include "hosts/common/input/input_feed.h"
#include "hosts/common/input/key_bindings.h"
#include "hosts/common/prefs/options_menu.h"
#include "hosts/common/replays/watch_control.h"
#include "hosts/sdl/sdl_handles.h"
#include "platform/host_port.h"

namespace vex::hosts {

// The window's own keys: they never reach the game.
enum class WindowKey { Fullscreen, Screenshot, VolumeDown, VolumeUp };

enum class WindowChange { FocusLost, FocusGained, Moved, Uncovered };

// What the input leaves to the host: pausing, the window's keys and what happens to the
// window.
class InputOwner {
  public:
    virtual ~InputOwner() = default;
    virtual bool paused() const = 0;
    virtual bool pausedByPlayer() const = 0;
    virtual void togglePause() = 0;
    virtual void windowKey(WindowKey key) = 0;
    virtual void windowChanged(WindowChange change, platform::GameTime now) = 0;
    virtual const KeyBindings& bindings() const = 0;
    // The options menu (F1, the pad's Guide): while it is open every key, click and pad button
    // goes to it, none to the game.
    virtual bool menuOpen() const = 0;
    virtual void openMenu() = 0;
    virtual void closeMenu() = 0;
    virtual bool menuWaitingForKey() const = 0;
    virtual void menuKey(MenuKey key) = 0;
    virtual void menuTyped(BoundKey key) = 0;  // the new key of an action
    virtual void menuPointer(int x, int y, bool click) = 0;
    // Watching a replay: every key, click and pad button is the viewer's, none the game's.
    virtual bool watching() const { return false; }
    virtual void viewerKey(ViewerKey) {}
};

// Keyboard, mouse and gamepads, from SDL's events to the input feed as PC input. Closing the
// window ends the run.
class SdlInput {
  public:
    explicit SdlInput(InputFeed& feed);
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Handles every waiting event; throws ProgramExit when the window is closed.
    void pump(platform::HostPort& machine, platform::GameTime now, InputOwner& owner);
    // Forgets what the pads and the mouse held (the feed releases the keys).
    void dropHeld();
    // The mouse moves the base only while the window holds it.
    void captureMouse(bool on);
    // Sleeps until an event comes or `millis` pass.
    static void waitForEvent(int millis);
    // Whether a pump could find anything without the display's help: a gamepad to read, or
    // events SDL queued itself.
    bool mayHaveNewsOfItsOwn() const;

  private:
    void handleKey(const SDL_KeyboardEvent& key, platform::HostPort& machine,
                   platform::GameTime now, InputOwner& owner);
    void handleController(const SDL_Event& event, platform::HostPort& machine,
                          platform::GameTime now, InputOwner& owner);
    void deliverPad(const GamepadMapper::Output& output, platform::HostPort& machine,
                    platform::GameTime now, InputOwner& owner);
    void menuKeyPress(const SDL_KeyboardEvent& key, InputOwner& owner);
    void menuPadPress(PadButton button, InputOwner& owner);

    InputFeed& feed_;
    std::optional<SdlSubsystem> padSubsystem_;
    bool captured_ = false;
    bool swallowEnterRelease_ = false;
    std::vector<SDL_Scancode> swallowed_;  // pressed while paused or as the pause key
    unsigned buttonsHeldBack_ = 0;         // mouse buttons pressed while paused
    int pendingDx_ = 0, pendingDy_ = 0;
    struct Pad {
        SdlPtr<SDL_GameController> controller;
        GamepadMapper mapper;
    };
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace vex::hosts
