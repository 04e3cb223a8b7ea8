// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/pad_bindings.h"

#include <cctype>

#include "hosts/common/input/binding_lines.h"

namespace vex::hosts {

namespace {

// Indexed by PadButton's value, so the order must follow the enum from A to RightStick.
constexpr std::string_view kButtonNames[kPadButtonCount] = {
    "a", "b", "x", "y", "back", "start", "lb", "rb", "lt", "rt", "lstick", "rstick"};

// One bit per screen, so a single AND tells whether two actions share a screen.
constexpr unsigned kFrontEnd = 1u << static_cast<int>(PadScreen::FrontEnd);
constexpr unsigned kAttract = 1u << static_cast<int>(PadScreen::Attract);
constexpr unsigned kPlay = 1u << static_cast<int>(PadScreen::Play);
constexpr unsigned kEverywhere = kFrontEnd | kAttract | kPlay;

// Start, with value 5, gives 32. Sixteen bits hold values up to 15 only: Guide, 16, would come out
// as 0, so callers test bindable() first.
constexpr std::uint16_t bit(PadButton button) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(button));
}

// The screens an action counts on, as a mask of the bits above, and the buttons it starts with, as
// a mask of bit() values.
struct PadAction {
    unsigned screens;
    std::uint16_t defaultButtons;
};
// In actionTable()'s order.
constexpr PadAction kPadActions[kActionCount] = {
    {kEverywhere, 0},                     // left
    {kEverywhere, 0},                     // right
    {kEverywhere, 0},                     // up
    {kEverywhere, 0},                     // down
    {kEverywhere, bit(PadButton::A)},     // fire
    {kEverywhere, bit(PadButton::B)},     // sound
    {kEverywhere, bit(PadButton::Back)},  // quit
    {kFrontEnd, bit(PadButton::Start)},   // enter
    {kAttract, bit(PadButton::Start)},    // one-player
    {kAttract, bit(PadButton::X)},        // two-players
    {kAttract, 0},                        // background
    {kPlay, bit(PadButton::Start)},       // pause
};

// Indexes both buttons_ and kPadActions, so the enum, that table and actionTable() must keep one
// order.
std::size_t indexOf(Action action) {
    return static_cast<std::size_t>(action);
}

std::optional<std::vector<PadButton>> parseButtons(std::string_view text, std::string& error) {
    std::vector<PadButton> buttons;
    const bool known = eachListedName(text, [&](std::string_view name) {
        // "" or "none" alone: no button.
        if ((name.empty() || name == "none") && buttons.empty() &&
            text.find(',') == std::string_view::npos)
            return true;
        // In a list with a comma, an empty item or "none" gets here and is refused as unknown: "a,
        // none" is an error.
        auto button = padButtonFromName(name);
        if (!button) {
            error = "unknown pad button '" + std::string(name) + "'";
            return false;
        }
        buttons.push_back(*button);
        return true;
    });
    if (!known) return std::nullopt;
    return buttons;
}

}  // namespace

std::string_view padButtonName(PadButton button) {
    // The test also keeps the index inside the table, since Guide and the D-pad have no entry
    // there.
    return bindable(button) ? kButtonNames[static_cast<std::size_t>(button)] : "";
}

std::optional<PadButton> padButtonFromName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < kPadButtonCount; ++i)
        if (kButtonNames[i] == lower) return static_cast<PadButton>(i);
    return std::nullopt;
}

// The defaults are stored without the clash check that bind makes, so kPadActions must itself keep
// to one action per button on a screen. Start appears three times there, each on a different
// screen.
PadBindings::PadBindings() {
    for (std::size_t i = 0; i < kActionCount; ++i) buttons_[i] = kPadActions[i].defaultButtons;
}

// The buttons come out in enum order, not the order they were given: after binding "y, a", text()
// gives "a, y".
std::vector<PadButton> PadBindings::buttonsOf(Action action) const {
    std::vector<PadButton> buttons;
    for (std::size_t i = 0; i < kPadButtonCount; ++i)
        if (has(action, static_cast<PadButton>(i))) buttons.push_back(static_cast<PadButton>(i));
    return buttons;
}

bool PadBindings::has(Action action, PadButton button) const {
    return bindable(button) && (buttons_[indexOf(action)] & bit(button)) != 0;
}

// Takes the first match in actionTable()'s order. Bindings accepted by bind leave at most one,
// because it refuses a button that two actions would share on a screen.
std::optional<Action> PadBindings::actionOf(PadButton button, PadScreen screen) const {
    const unsigned on = 1u << static_cast<int>(screen);
    for (const ActionInfo& info : actionTable())
        if ((kPadActions[indexOf(info.action)].screens & on) != 0 && has(info.action, button))
            return info.action;
    return std::nullopt;
}

bool PadBindings::bind(Action action, const std::vector<PadButton>& buttons, std::string& error) {
    // Collected apart and stored only after the last button has passed, which is what leaves the
    // old binding whole on a refusal.
    std::uint16_t bits = 0;
    for (PadButton button : buttons) {
        if (!bindable(button)) {
            error = "that pad button is not one to bind";
            return false;
        }
        for (const ActionInfo& other : actionTable()) {
            // X may be added to pause although it stands for two-players, since Play and Attract
            // share no bit. Start cannot go to fire, which counts everywhere and so meets enter on
            // the front end.
            const bool meet = (kPadActions[indexOf(other.action)].screens &
                               kPadActions[indexOf(action)].screens) != 0;
            // The action's own present buttons are no clash, so it can be given them again.
            if (other.action != action && meet && has(other.action, button)) {
                error = std::string(padButtonName(button)) + " already stands for " +
                        std::string(other.name);
                return false;
            }
        }
        // A button listed twice sets the same bit and does no harm.
        bits |= bit(button);
    }
    buttons_[indexOf(action)] = bits;
    return true;
}

bool PadBindings::bindFromText(Action action, std::string_view text, std::string& error) {
    auto buttons = parseButtons(text, error);
    // When parsing fails, bind is not called and the parser's message stays in `error`.
    return buttons && bind(action, *buttons, error);
}

std::string PadBindings::text(Action action) const {
    std::string out;
    for (PadButton button : buttonsOf(action)) {
        if (!out.empty()) out += ", ";
        out += padButtonName(button);
    }
    // "none" is a word parseButtons accepts, so the text of an action without buttons can be read
    // back.
    return out.empty() ? "none" : out;
}

std::vector<std::pair<std::size_t, std::string>> PadBindings::bindAll(
    const std::vector<KeyBindings::Line>& lines) {
    // The lambda empties one action in the bindings it is handed. Being written inside a member
    // function, it may reach the private buttons_, and it goes round bind's clash check.
    return settleBindingLines(
        *this, lines,
        [](PadBindings& trial, Action action) { trial.buttons_[indexOf(action)] = 0; }, nullptr);
}

}  // namespace vex::hosts
