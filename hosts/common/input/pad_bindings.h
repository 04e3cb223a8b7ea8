// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/input/key_bindings.h"

namespace vex::hosts {

// The buttons a player may bind come first, in the order of kPadButtonCount's names; the
// D-pad keeps moving and Guide is the host's (the options menu).
enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    LeftTrigger,
    RightTrigger,
    LeftStick,
    RightStick,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Guide,
    Other,
};
inline constexpr std::size_t kPadButtonCount = 12;  // A .. RightStick

// host.conf's and the menu's name of a bindable button ("a", "lb", "rstick"), and back.
std::string_view padButtonName(PadButton button);
std::optional<PadButton> padButtonFromName(std::string_view name);
inline bool bindable(PadButton button) {
    return static_cast<std::size_t>(button) < kPadButtonCount;
}

// Which screen a pad button is meant for.
enum class PadScreen { FrontEnd, Attract, Play };

// Which pad buttons stand for which action. An action counts only on the screens where the game
// reads its key (Menu choose on the title and the menu, the player counts on the attract screen,
// the pause in play; the others everywhere), so one button may stand for actions of different
// screens, as Start does by default: Enter, one player, pause. Any action may have no button.
class PadBindings {
  public:
    PadBindings();  // what the pad has always done

    std::vector<PadButton> buttonsOf(Action action) const;
    bool has(Action action, PadButton button) const;
    std::optional<Action> actionOf(PadButton button, PadScreen screen) const;

    // Gives `action` exactly these buttons. Refused, with `error` set and nothing changed, when
    // one is not bindable or stands for another action on a screen this one counts on too.
    bool bind(Action action, const std::vector<PadButton>& buttons, std::string& error);
    // From text: "a, y"; "" or "none" for no button.
    bool bindFromText(Action action, std::string_view text, std::string& error);
    std::string text(Action action) const;  // "none" for no button

    // As KeyBindings::bindAll, for host.conf's bind-pad- lines.
    std::vector<std::pair<std::size_t, std::string>> bindAll(
        const std::vector<KeyBindings::Line>& lines);

    friend bool operator==(const PadBindings&, const PadBindings&) = default;

  private:
    std::array<std::uint16_t, kActionCount> buttons_{};  // a bit per button
};

}  // namespace vex::hosts
