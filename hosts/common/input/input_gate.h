// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "hosts/common/input/gamepad_map.h"
#include "hosts/common/input/input_feed.h"
#include "hosts/common/input/key_bindings.h"
#include "hosts/common/pacing/host_sync.h"
#include "hosts/common/prefs/options_menu.h"
#include "platform/host_port.h"

namespace vex::hosts {

// What the window does with its own keys: they never reach the game.
enum class WindowKey { Fullscreen, Screenshot, VolumeDown, VolumeUp };

// What the gate leaves to the host after an event: the window's own keys, the options menu,
// and (with the game's input off) the keys nobody else took.
struct GateAction {
    enum class Kind {
        None,
        WindowKey,     // `windowKey`
        OpenMenu,      // the host opens the options menu (it pauses the game)
        CloseMenu,     // and closes it
        MenuKey,       // `menuKey` moves about the menu
        MenuTyped,     // `typed` is the new key of the action the menu asks for
        MenuPadTyped,  // `padButton` is the new pad button of that action
        MenuPointer,   // the pointer at `x`, `y` of the window, `click` for a left click
        Spare,         // `typed` would have gone to the game, but the game's input is off
        Quit,          // the player ends the program (Ctrl+C in the window), as closing it does
    };
    Kind kind = Kind::None;
    WindowKey windowKey = WindowKey::Fullscreen;
    MenuKey menuKey = MenuKey::Up;
    BoundKey typed;
    PadButton padButton = PadButton::A;
    bool shift = false;  // with Spare: a Shift key was held
    int x = 0, y = 0;
    bool click = false;
};

// Where the player's input is decided, for every host: the host hands it device-neutral
// events (PC keys, mouse, pad, focus, pause asked for) and does what the answer says; what
// reaches the game goes through the input feed, so it is recorded and replays exactly.
//
// - The pause: the bound pause key and the pad's Start pause and resume play, and resume a
//   pause the player took from any screen; a pause asked for by the page's button likewise.
// - Held keys and buttons survive a pause and the menu: while the game stands still nothing
//   reaches it, and when it runs again it gets exactly the presses and releases that make
//   what it holds what is down then. A key the host took (the pause key, F1, a menu key, the
//   window's keys) stays the host's until it is let go.
// - Focus lost lets go of everything the game holds, once; a key still down when the focus
//   comes back counts again from the press the device sends then.
// - The options menu, while open, takes every key, click and pad button. Guide opens it, and
//   Start with Back held, for pads whose Guide is the system's, whatever the two are bound to;
//   Back alone does what it is bound to (Esc by default) when let go.
class InputGate {
  public:
    // `menu` is the host's options menu, or none (the page has none).
    InputGate(InputFeed& feed, HostSync& sync, const OptionsMenu* menu)
        : feed_(feed), sync_(sync), menu_(menu) {}
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;

    // The player's bindings as they stand (the host keeps them; default ones otherwise).
    void setBindings(const KeyBindings* bindings) { bindings_ = bindings; }
    void setPadBindings(const PadBindings* bindings) { padBindings_ = bindings; }
    // Off for runs that must not stand still (scripted page runs).
    void setPausing(bool allowed) { pausing_ = allowed; }
    void setPauseOnFocusLoss(bool on) { pauseOnFocusLoss_ = on; }
    // Off (a replay watched), nothing reaches the game and the gate pauses nothing: every key
    // but the window's own comes back as Spare, and the mouse and the pads do nothing.
    void setGameInput(bool on) { gameInput_ = on; }

    // Shift, Alt and Ctrl held with a key: Alt+Enter and Ctrl+C are the window's, Shift goes
    // with Spare.
    struct Modifiers {
        bool alt = false;
        bool shift = false;
        bool ctrl = false;
    };
    GateAction key(platform::HostPort& machine, platform::GameTime now,
                   const platform::KeyEvent& typed, Modifiers held);
    GateAction key(platform::HostPort& machine, platform::GameTime now,
                   const platform::KeyEvent& typed) {
        return key(machine, now, typed, Modifiers{});
    }
    // `x`, `y`: where the pointer is in the window (for the menu).
    GateAction mouseMove(int dx, int dy, int x = 0, int y = 0);
    GateAction mouseButton(platform::HostPort& machine, platform::GameTime now,
                           platform::MouseButton button, bool down, int x = 0, int y = 0);
    GateAction padButton(platform::HostPort& machine, platform::GameTime now, int pad,
                         PadButton button, bool down);
    void padAxis(platform::HostPort& machine, platform::GameTime now, int pad, PadAxis axis,
                 int value);
    void padGone(platform::HostPort& machine, platform::GameTime now, int pad);
    void focus(platform::HostPort& machine, platform::GameTime now, bool gained);
    bool focused() const { return focused_; }
    // The page's pause button.
    void pauseAsked(const platform::HostPort& machine);
    // After each batch of events: the mouse's motion goes to the game, and, when the game runs
    // again, what it holds is brought in line with what is down.
    void endOfEvents(platform::HostPort& machine, platform::GameTime now);

  private:
    // One thing the game can hold: a key or a mouse button.
    struct GameInput {
        bool isButton = false;
        platform::KeyEvent key;
        platform::MouseButton button = platform::MouseButton::Left;
        bool sameAs(const GameInput& other) const;
    };
    // One key or button down now. `device`: -2 the mouse, -1 the keyboard, else a pad.
    struct Down {
        int device = -1;
        BoundKey what;
        std::optional<GameInput> forGame;  // none: the host took it
        bool delivered = false;
    };
    static constexpr int kKeyboard = -1, kMouse = -2;

    bool open() const { return !sync_.paused(); }
    bool inPlay(const platform::HostPort& machine) const {
        return machine.keyboardMode() == platform::KeyboardMode::Game;
    }
    void togglePause();
    GateAction menuKey(const platform::KeyEvent& typed) const;
    GateAction menuPad(PadButton button) const;
    void padPress(platform::HostPort& machine, platform::GameTime now, int pad, PadButton button,
                  bool down);
    // A press that is the game's: delivered now when the game runs, else when it runs again.
    GateAction pressed(platform::HostPort& machine, platform::GameTime now, int device,
                       BoundKey what, std::optional<GameInput> forGame);
    void released(platform::HostPort& machine, platform::GameTime now, int device, BoundKey what);
    void padKeys(platform::HostPort& machine, platform::GameTime now, int pad,
                 const std::vector<platform::KeyEvent>& keys);
    std::vector<Down>::iterator find(int device, BoundKey what);
    void give(platform::HostPort& machine, platform::GameTime now, const GameInput& input);
    void takeBack(platform::HostPort& machine, platform::GameTime now, const GameInput& input);
    void send(platform::HostPort& machine, platform::GameTime now, const GameInput& input,
              bool down);

    InputFeed& feed_;
    HostSync& sync_;
    const OptionsMenu* menu_;
    const KeyBindings* bindings_ = nullptr;
    KeyBindings defaults_;
    const PadBindings* padBindings_ = nullptr;
    PadBindings padDefaults_;
    bool pausing_ = true;
    bool pauseOnFocusLoss_ = true;
    bool gameInput_ = true;
    bool focused_ = true;
    std::vector<Down> down_;
    std::vector<GameInput> held_;  // what the game was given down and not yet let go
    struct Pad {
        GamepadMapper mapper;
        bool backDown = false;  // Back held, its Esc not sent yet
        bool backUsed = false;  // ... and it went with Start to open the menu
    };
    std::map<int, Pad> pads_;
    int dx_ = 0, dy_ = 0;
};

}  // namespace vex::hosts
