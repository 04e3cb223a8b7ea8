// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/key_names.h"

#include <array>
#include <cstdio>

namespace vex::hosts {

namespace {

struct NamedKey {
    std::string_view name;
    std::uint8_t scanCode;
    bool extended;
    char ascii;
};

constexpr std::array<NamedKey, 14> kNamedKeys{{
    {"esc", 0x01, false, 27},
    {"enter", 0x1C, false, 13},
    {"space", 0x39, false, ' '},
    {"left", 0x4B, true, 0},
    {"right", 0x4D, true, 0},
    {"up", 0x48, true, 0},
    {"down", 0x50, true, 0},
    {"pad4", 0x4B, false, 0},
    {"pad6", 0x4D, false, 0},
    {"backspace", 0x0E, false, 8},
    {"tab", 0x0F, false, 9},
    {"lshift", 0x2A, false, 0},
    {"rshift", 0x36, false, 0},
    {"ctrl", 0x1D, false, 0},
}};

// US layout scan codes of the letters a..z.
constexpr std::array<std::uint8_t, 26> kLetterScanCodes{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<platform::KeyEvent> rawKey(std::string_view text) {
    platform::KeyEvent key;
    if (text.size() >= 2 && text[0] == 'e' && text[1] == '0') {
        key.extended = true;
        text.remove_prefix(2);
    }
    if (text.size() < 2) return std::nullopt;
    int high = hexDigit(text[0]);
    int low = hexDigit(text[1]);
    if (high < 0 || low < 0) return std::nullopt;
    key.scanCode = static_cast<std::uint8_t>(high * 16 + low);
    if (key.scanCode == 0 || key.scanCode >= 0x80) return std::nullopt;
    text.remove_prefix(2);
    if (text.empty()) return key;
    if (text[0] != ':' || text.size() < 2 || text.size() > 4) return std::nullopt;
    int ascii = 0;
    for (char c : text.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        ascii = ascii * 10 + (c - '0');
    }
    if (ascii > 255) return std::nullopt;
    key.ascii = static_cast<char>(static_cast<unsigned char>(ascii));
    return key;
}

}  // namespace

std::optional<platform::KeyEvent> keyFromName(std::string_view name) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == name)
            return platform::KeyEvent{named.scanCode, named.extended, true, named.ascii};
    }
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'a' && c <= 'z')
            return platform::KeyEvent{kLetterScanCodes[c - 'a'], false, true, c};
        if (c >= 'A' && c <= 'Z')
            return platform::KeyEvent{kLetterScanCodes[c - 'A'], false, true, c};
        if (c >= '1' && c <= '9')
            return platform::KeyEvent{static_cast<std::uint8_t>(0x02 + (c - '1')), false, true, c};
        if (c == '0') return platform::KeyEvent{0x0B, false, true, '0'};
    }
    if (name.substr(0, 4) == "key:") return rawKey(name.substr(4));
    return std::nullopt;
}

std::string keyName(const platform::KeyEvent& key) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.scanCode == key.scanCode && named.extended == key.extended &&
            named.ascii == key.ascii)
            return std::string(named.name);
    }
    if (!key.extended) {
        char c = key.ascii;
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter && kLetterScanCodes[(c | 0x20) - 'a'] == key.scanCode) return std::string(1, c);
        if (c >= '1' && c <= '9' && key.scanCode == 0x02 + (c - '1')) return std::string(1, c);
        if (c == '0' && key.scanCode == 0x0B) return "0";
    }
    char buffer[24];
    if (key.ascii == 0) {
        std::snprintf(buffer, sizeof buffer, "key:%s%02x", key.extended ? "e0" : "", key.scanCode);
    } else {
        std::snprintf(buffer, sizeof buffer, "key:%s%02x:%d", key.extended ? "e0" : "",
                      key.scanCode, static_cast<unsigned char>(key.ascii));
    }
    return buffer;
}

}  // namespace vex::hosts
