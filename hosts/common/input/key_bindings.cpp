// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/key_bindings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "hosts/common/input/binding_lines.h"

namespace vex::hosts {

namespace {

// Holds which keyboard keys stand for which game action, and translates a typed key into the one
// the game reads. The tables here and the per-action key lists are all indexed by the value of the
// action, so their rows must follow the order of the enum. New bindings start from defaults worked
// out at compile time, and changes pass through one check that keeps a key from belonging to two
// actions. Resolving a key looks up its action first, and only a key without one is compared with
// the game's own codes.
constexpr std::array<ActionInfo, kActionCount> kActions{{
    {Action::Left, "left", "Left", "left, pad4"},
    {Action::Right, "right", "Right", "right, pad6"},
    {Action::Up, "up", "Menu up", "up, pad8"},
    {Action::Down, "down", "Menu down", "down, pad2"},
    {Action::Fire, "fire", "Fire", "space"},
    {Action::Sound, "sound", "Sound on/off", "s"},
    {Action::Quit, "quit", "Quit", "esc"},
    {Action::Enter, "enter", "Menu choose", "enter, padenter"},
    {Action::OnePlayer, "one-player", "One player", "1"},
    {Action::TwoPlayers, "two-players", "Two players", "2"},
    {Action::Background, "background", "Background", "b"},
    {Action::Pause, "pause", "Pause", "p, pause"},
}};

// The key the game expects for each action (Pause reaches the game as none).
constexpr platform::KeyEvent kGameKeys[kActionCount] = {
    {0x4B, true, true, 0},    {0x4D, true, true, 0},    {0x48, true, true, 0},
    {0x50, true, true, 0},    {0x39, false, true, ' '}, {0x1F, false, true, 's'},
    {0x01, false, true, 27},  {0x1C, false, true, 13},  {0x02, false, true, '1'},
    {0x03, false, true, '2'}, {0x30, false, true, 'b'}, {0, false, true, 0},
};

// The default keys, read from the table's names when compiling: a name not in the key table
// does not compile, and no names are looked up at run time.
struct DefaultKeys {
    // Room for two default keys per action. A third name in a table row makes `at` throw, which
    // stops the compilation.
    std::array<BoundKey, 2> keys{};
    std::size_t count = 0;
};
consteval std::array<DefaultKeys, kActionCount> defaultKeysOf() {
    std::array<DefaultKeys, kActionCount> all{};
    for (std::size_t i = 0; i < kActionCount; ++i) {
        for (std::string_view text = kActions[i].defaultKeys; !text.empty();) {
            const std::size_t comma = text.find(',');
            // Without a comma `comma` is npos and the rest of the text is the name. "left, pad4"
            // gives "left", then " pad4", whose blank is stripped before the lookup.
            std::string_view name = text.substr(0, comma);
            while (name.starts_with(' ')) name.remove_prefix(1);
            all[i].keys.at(all[i].count++) = pcKey(name);
            text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        }
    }
    return all;
}
constexpr std::array<DefaultKeys, kActionCount> kDefaultKeys = defaultKeysOf();

std::size_t indexOf(Action action) {
    return static_cast<std::size_t>(action);
}

std::optional<std::vector<BoundKey>> parseKeys(std::string_view text, std::string& error) {
    std::vector<BoundKey> keys;
    const bool known = eachListedName(text, [&](std::string_view name) {
        auto key = boundKeyFromName(name);
        if (!key) {
            error = "unknown key '" + std::string(name) + "'";
            return false;
        }
        // A key listed twice is kept once, at its first place, so "space, space" binds one key.
        if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
        return true;
    });
    if (!known) return std::nullopt;
    return keys;
}

}  // namespace

std::span<const ActionInfo, kActionCount> actionTable() {
    return kActions;
}

const ActionInfo& actionInfo(Action action) {
    return kActions[indexOf(action)];
}

std::optional<Action> actionFromName(std::string_view name) {
    for (const ActionInfo& info : kActions) {
        if (info.name == name) return info.action;
    }
    return std::nullopt;
}

KeyBindings::KeyBindings() {
    // Copies just the first `count` slots: Fire has one default key, and its unused second slot
    // must not become a binding.
    for (std::size_t i = 0; i < kActionCount; ++i)
        keys_[i].assign(kDefaultKeys[i].keys.begin(),
                        kDefaultKeys[i].keys.begin() + kDefaultKeys[i].count);
}

const std::vector<BoundKey>& KeyBindings::keysOf(Action action) const {
    return keys_[indexOf(action)];
}

// The order of the search does not matter as long as a key belongs to one action at most, which
// bind() sees to.
std::optional<Action> KeyBindings::actionOf(BoundKey key) const {
    for (const ActionInfo& info : kActions) {
        const auto& keys = keys_[indexOf(info.action)];
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return info.action;
    }
    return std::nullopt;
}

bool KeyBindings::bind(Action action, const std::vector<BoundKey>& keys, std::string& error) {
    const std::string_view name = actionInfo(action).name;
    if (keys.empty()) {
        error = std::string(name) + " needs a key";
        return false;
    }
    // All keys are checked before anything is stored, so a refusal leaves the old list whole. A
    // key that `action` itself already holds passes, which lets a list be extended or shortened.
    for (BoundKey key : keys) {
        if (hostKeyOf(key)) {
            error = boundKeyName(key) + " is the window's own key";
            return false;
        }
        auto owner = actionOf(key);
        if (owner && *owner != action) {
            error =
                boundKeyName(key) + " already stands for " + std::string(actionInfo(*owner).name);
            return false;
        }
    }
    keys_[indexOf(action)] = keys;
    return true;
}

bool KeyBindings::bindFromText(Action action, std::string_view text, std::string& error) {
    auto keys = parseKeys(text, error);
    return keys && bind(action, *keys, error);
}

std::string KeyBindings::text(Action action) const {
    std::string out;
    for (BoundKey key : keys_[indexOf(action)]) {
        if (!out.empty()) out += ", ";
        out += boundKeyName(key);
    }
    return out;
}

bool KeyBindings::isDefault(Action action) const {
    // Compares with freshly built defaults, order included: "pad4, left" for Left does not count
    // as default although it holds the same keys.
    return keys_[indexOf(action)] == KeyBindings().keys_[indexOf(action)];
}

std::vector<std::pair<std::size_t, std::string>> KeyBindings::bindAll(
    const std::vector<Line>& lines, std::size_t* passes) {
    return settleBindingLines(
        *this, lines,
        [](KeyBindings& trial, Action action) { trial.keys_[indexOf(action)].clear(); }, passes);
}

platform::KeyEvent gameKeyOf(Action action) {
    return kGameKeys[indexOf(action)];
}

KeyBindings::Resolved KeyBindings::resolve(const platform::KeyEvent& typed) const {
    // Must come before the scan for the game's codes below. With the two arrows swapped, the right
    // arrow is bound to Left but still carries Right's code, and the scan would silence it.
    if (auto action = actionOf(boundKeyOf(typed))) {
        if (*action == Action::Pause) return {Resolved::Kind::Pause, typed};
        const platform::KeyEvent& wanted = kGameKeys[indexOf(*action)];
        // The game's own key (or its keypad twin) goes as typed, with its case and prefix.
        if (typed.scanCode == wanted.scanCode) return {Resolved::Kind::Game, typed};
        // Takes code, prefix and character from the game's key but the pressed state from the
        // typed one, so that releases arrive as releases. With A bound to Fire, pressing and
        // letting go of A sends 0x39 with ' ', first pressed, then released.
        return {Resolved::Kind::Game,
                platform::KeyEvent{wanted.scanCode, wanted.extended, typed.pressed, wanted.ascii}};
    }
    // The game ignores the 0xE0 prefix, so any key sharing a game key's code would act as it.
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // Reached by unbound keys only: once Fire has moved to another key, Space still carries
        // 0x39 and is ignored. Pause is left out because its row holds the placeholder code 0,
        // which is no key of the game.
        if (kActions[i].action != Action::Pause && kGameKeys[i].scanCode == typed.scanCode)
            return {Resolved::Kind::Ignore, typed};
    }
    return {Resolved::Kind::Game, typed};
}

}  // namespace vex::hosts
