// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace vex::hosts {

// A key of the PC keyboard: the set-1 scan code of its place and whether it comes with the
// 0xE0 prefix. Pause, which has no set-1 make code of its own, is 0x45 with the prefix.
struct BoundKey {
    std::uint8_t scanCode = 0;
    bool extended = false;
    friend bool operator==(const BoundKey&, const BoundKey&) = default;
};

// The one vocabulary of keys, the same in input scripts, host.conf's bind- lines and the
// options menu: each key of the PC keyboard once, with its name and what it types with no
// Shift on the US layout (0 for nothing).
struct PcKey {
    std::string_view name;
    BoundKey key;
    char ascii = 0;
};

inline constexpr PcKey kPcKeys[] = {
    {"esc", {0x01, false}, 27},
    {"1", {0x02, false}, '1'},
    {"2", {0x03, false}, '2'},
    {"3", {0x04, false}, '3'},
    {"4", {0x05, false}, '4'},
    {"5", {0x06, false}, '5'},
    {"6", {0x07, false}, '6'},
    {"7", {0x08, false}, '7'},
    {"8", {0x09, false}, '8'},
    {"9", {0x0A, false}, '9'},
    {"0", {0x0B, false}, '0'},
    {"minus", {0x0C, false}, '-'},
    {"equals", {0x0D, false}, '='},
    {"backspace", {0x0E, false}, 8},
    {"tab", {0x0F, false}, 9},
    {"q", {0x10, false}, 'q'},
    {"w", {0x11, false}, 'w'},
    {"e", {0x12, false}, 'e'},
    {"r", {0x13, false}, 'r'},
    {"t", {0x14, false}, 't'},
    {"y", {0x15, false}, 'y'},
    {"u", {0x16, false}, 'u'},
    {"i", {0x17, false}, 'i'},
    {"o", {0x18, false}, 'o'},
    {"p", {0x19, false}, 'p'},
    {"lbracket", {0x1A, false}, '['},
    {"rbracket", {0x1B, false}, ']'},
    {"enter", {0x1C, false}, 13},
    {"lctrl", {0x1D, false}},
    {"a", {0x1E, false}, 'a'},
    {"s", {0x1F, false}, 's'},
    {"d", {0x20, false}, 'd'},
    {"f", {0x21, false}, 'f'},
    {"g", {0x22, false}, 'g'},
    {"h", {0x23, false}, 'h'},
    {"j", {0x24, false}, 'j'},
    {"k", {0x25, false}, 'k'},
    {"l", {0x26, false}, 'l'},
    {"semicolon", {0x27, false}, ';'},
    {"apostrophe", {0x28, false}, '\''},
    {"grave", {0x29, false}, '`'},
    {"lshift", {0x2A, false}},
    {"backslash", {0x2B, false}, '\\'},
    {"z", {0x2C, false}, 'z'},
    {"x", {0x2D, false}, 'x'},
    {"c", {0x2E, false}, 'c'},
    {"v", {0x2F, false}, 'v'},
    {"b", {0x30, false}, 'b'},
    {"n", {0x31, false}, 'n'},
    {"m", {0x32, false}, 'm'},
    {"comma", {0x33, false}, ','},
    {"period", {0x34, false}, '.'},
    {"slash", {0x35, false}, '/'},
    {"rshift", {0x36, false}},
    {"padstar", {0x37, false}, '*'},
    {"lalt", {0x38, false}},
    {"space", {0x39, false}, ' '},
    {"capslock", {0x3A, false}},
    {"f1", {0x3B, false}},
    {"f2", {0x3C, false}},
    {"f3", {0x3D, false}},
    {"f4", {0x3E, false}},
    {"f5", {0x3F, false}},
    {"f6", {0x40, false}},
    {"f7", {0x41, false}},
    {"f8", {0x42, false}},
    {"f9", {0x43, false}},
    {"f10", {0x44, false}},
    {"numlock", {0x45, false}},
    {"scrolllock", {0x46, false}},
    // The keypad's digits as the game's arrows: what they type with Num Lock is the layout's.
    {"pad7", {0x47, false}},
    {"pad8", {0x48, false}},
    {"pad9", {0x49, false}},
    {"padminus", {0x4A, false}, '-'},
    {"pad4", {0x4B, false}},
    {"pad5", {0x4C, false}},
    {"pad6", {0x4D, false}},
    {"padplus", {0x4E, false}, '+'},
    {"pad1", {0x4F, false}},
    {"pad2", {0x50, false}},
    {"pad3", {0x51, false}},
    {"pad0", {0x52, false}},
    {"padperiod", {0x53, false}},
    {"intlbackslash", {0x56, false}},
    {"f11", {0x57, false}},
    {"f12", {0x58, false}},
    {"padenter", {0x1C, true}, 13},
    {"rctrl", {0x1D, true}},
    {"padslash", {0x35, true}, '/'},
    {"ralt", {0x38, true}},
    {"pause", {0x45, true}},
    {"home", {0x47, true}},
    {"up", {0x48, true}},
    {"pgup", {0x49, true}},
    {"left", {0x4B, true}},
    {"right", {0x4D, true}},
    {"end", {0x4F, true}},
    {"down", {0x50, true}},
    {"pgdn", {0x51, true}},
    {"insert", {0x52, true}},
    {"delete", {0x53, true}},
};

// Spellings that worked before there was one vocabulary.
struct KeyAlias {
    std::string_view alias, name;
};
inline constexpr KeyAlias kKeyAliases[] = {{"ctrl", "lctrl"}};

// The key of a name in the table, for device tables: a name not in it does not compile.
consteval BoundKey pcKey(std::string_view name) {
    for (const PcKey& key : kPcKeys)
        if (key.name == name) return key.key;
    throw "no such key";
}

// The keys typing the N characters from `first` on, by one-character name.
template <std::size_t N>
constexpr std::array<BoundKey, N> keysTyping(char first) {
    std::array<BoundKey, N> keys{};
    for (const PcKey& key : kPcKeys)
        if (key.name.size() == 1 && key.ascii >= first && key.ascii < first + static_cast<int>(N))
            keys[key.ascii - first] = key.key;
    return keys;
}
// The keys of the letters a..z and the digits 0..9, for devices that know the character.
inline constexpr std::array<BoundKey, 26> kLetterKeys = keysTyping<26>('a');
inline constexpr std::array<BoundKey, 10> kDigitKeys = keysTyping<10>('0');

// What the key types with no Shift on the US layout; 0 for nothing (and for keys not named).
char plainAscii(BoundKey key);

BoundKey boundKeyOf(const platform::KeyEvent& event);

// A key by its name in any case, an alias, or key:SS / key:e0SS (hex scan code; a :A after it,
// the character of a script's key, is allowed and not part of the key).
std::optional<BoundKey> boundKeyFromName(std::string_view name);
// The key's name, or its key:SS form when it has none.
std::string boundKeyName(BoundKey key);

// A key of an input script: the same names, typing what the key types with no Shift; an
// upper-case letter types its capital, and key:SS:A (A the character in decimal) any other.
// The result is a press; the caller sets `pressed`.
std::optional<platform::KeyEvent> keyFromName(std::string_view name);
// The name that keyFromName turns back into the same event (ignoring `pressed`).
std::string keyName(const platform::KeyEvent& key);

// The window's own keys: they never reach the game, and no action may have them.
enum class HostKey { Options, VolumeDown, VolumeUp, Screenshot };
struct HostKeyInfo {
    HostKey role;
    BoundKey key;
};
inline constexpr HostKeyInfo kHostKeys[] = {{HostKey::Options, pcKey("f1")},
                                            {HostKey::VolumeDown, pcKey("f9")},
                                            {HostKey::VolumeUp, pcKey("f10")},
                                            {HostKey::Screenshot, pcKey("f12")}};
std::optional<HostKey> hostKeyOf(BoundKey key);

}  // namespace vex::hosts
