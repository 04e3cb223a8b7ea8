// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/input/key_names.h"
#include "platform/machine.h"

namespace vex::hosts {

// What the player can rebind: every key the game reads, and the host's pause.
enum class Action {
    Left,
    Right,
    Up,
    Down,
    Fire,
    Sound,
    Quit,
    Enter,
    OnePlayer,
    TwoPlayers,
    Background,
    Pause,
};
inline constexpr std::size_t kActionCount = 12;

struct ActionInfo {
    Action action;
    std::string_view name;   // host.conf key: "bind-" + name
    std::string_view label;  // for menus
    std::string_view defaultKeys;
};
std::span<const ActionInfo, kActionCount> actionTable();
std::optional<Action> actionFromName(std::string_view name);
const ActionInfo& actionInfo(Action action);

// The key the game reads for an action (none for Pause, which is the host's).
platform::KeyEvent gameKeyOf(Action action);

// Which keys stand for which action. A key belongs to one action at most.
class KeyBindings {
  public:
    KeyBindings();  // today's keys

    const std::vector<BoundKey>& keysOf(Action action) const;
    std::optional<Action> actionOf(BoundKey key) const;

    // Gives `action` exactly these keys. Refused, with `error` set and nothing changed, when
    // the list is empty, a key is the host's own (kHostKeys) or already stands for another
    // action.
    bool bind(Action action, const std::vector<BoundKey>& keys, std::string& error);
    // The same from text: "space, lctrl".
    bool bindFromText(Action action, std::string_view text, std::string& error);
    std::string text(Action action) const;
    bool isDefault(Action action) const;

    // A file of bindings, all at once, over the defaults: a key may move from one action to
    // another, whatever the order of the lines. A line that is refused (unknown key, the window's
    // own key, a key another line or another action's default holds) leaves its action at its
    // default. Gives the index of each refused line with the reason, and in `passes` how often
    // the lines were gone through (at most once more than there are actions, however many).
    struct Line {
        Action action;
        std::string keys;
    };
    std::vector<std::pair<std::size_t, std::string>> bindAll(const std::vector<Line>& lines,
                                                             std::size_t* passes = nullptr);

    friend bool operator==(const KeyBindings&, const KeyBindings&) = default;

    // What a key of the keyboard does.
    struct Resolved {
        enum class Kind {
            Game,    // send `key` to the game
            Pause,   // the host's pause key (P and Pause by default)
            Ignore,  // a key the game reads, no longer bound to anything: it stays silent
        } kind;
        platform::KeyEvent key;
    };
    Resolved resolve(const platform::KeyEvent& typed) const;

  private:
    std::array<std::vector<BoundKey>, kActionCount> keys_;
};

}  // namespace vex::hosts
