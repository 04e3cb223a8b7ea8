// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/common/input/pad_bindings.h"
#include "platform/machine.h"

namespace vex::hosts {

enum class PadAxis { LeftX, LeftY, Other };

// The screen as the host can tell it: the text screen is the title or the menu; graphics with
// the system's keyboard reading is the attract screen (or the demo game, which it starts);
// the game's own keyboard routine means play.
PadScreen padScreenOf(platform::ScreenMode screen, platform::KeyboardMode keyboard);

// A trigger read as a button: down past half way, up again below a third.
bool triggerHeld(bool wasHeld, int value);

// A gamepad as keys: D-pad and left stick are the arrows; every other button but Guide (the
// host's) sends the key of the action it stands for on the screen shown (by default A the
// space bar, B is S, Back is Esc, X is 2 on the attract screen, Start is Enter on the title
// and menu and 1 on the attract screen; in play it is no key: the input gate makes the pause
// buttons the pause). Each release sends the release of the key its press sent, and buttons,
// stick and D-pad on one key hold it until all let go.
class GamepadMapper {
  public:
    struct Output {
        std::vector<platform::KeyEvent> keys;
    };

    Output button(PadButton button, bool down, PadScreen screen,
                  const PadBindings& bindings = PadBindings());
    // value -32768..32767, as SDL reports it.
    Output axis(PadAxis axis, int value);
    // The pad went away: everything it held is let go.
    Output releaseAll();

  private:
    enum Direction { Up, Down, Left, Right, kDirections };
    void setSource(Direction direction, std::uint32_t source, bool on, Output& out);
    static std::optional<Direction> arrowOf(Action action);
    bool anotherHolds(std::size_t slot, Action action) const;

    std::array<std::uint32_t, kDirections> held_{};  // bit 0 D-pad, 1 stick, 2 + n button n
    std::array<std::optional<Action>, kPadButtonCount> buttonActions_{};
};

}  // namespace vex::hosts
