// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/machine.h"

namespace vex::hosts {

enum class PadButton { A, B, Back, Start, X, DpadUp, DpadDown, DpadLeft, DpadRight, Guide, Other };
enum class PadAxis { LeftX, LeftY, Other };

// Which screen the pad's Start is meant for.
enum class PadScreen { FrontEnd, Attract, Play };

// The screen as the host can tell it: the text screen is the title or the menu; graphics with
// the system's keyboard reading is the attract screen (or the demo game, which it starts);
// the game's own keyboard routine means play.
PadScreen padScreenOf(platform::ScreenMode screen, platform::KeyboardMode keyboard);

// A gamepad as keys: D-pad and left stick are the arrows, A the space bar, B is S, Back is Esc,
// X is 2 on the attract screen (two players), Guide is the host's (the options menu),
// Start is Enter on the title and menu and 1 on the attract screen; in play it is no key (the
// input gate makes it the pause). Each release sends the release of the key its press sent,
// and stick and D-pad together hold an arrow until both let go.
class GamepadMapper {
  public:
    struct Output {
        std::vector<platform::KeyEvent> keys;
    };

    Output button(PadButton button, bool down, PadScreen screen);
    // value -32768..32767, as SDL reports it.
    Output axis(PadAxis axis, int value);
    // The pad went away: everything it held is let go.
    Output releaseAll();

  private:
    enum Direction { Up, Down, Left, Right, kDirections };
    void setSource(Direction direction, int source, bool on, Output& out);

    std::array<std::uint8_t, kDirections> held_{};                   // bit 0 D-pad, bit 1 stick
    std::array<std::optional<platform::KeyEvent>, 5> buttonKeys_{};  // A, B, Back, Start, X
};

}  // namespace vex::hosts
