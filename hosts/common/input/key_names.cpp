// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/key_names.h"

#include <cctype>
#include <cstdio>

namespace vex::hosts {

namespace {

// Rewrites an alias to its table name first, then scans the table: "ctrl" becomes "lctrl" and
// gives the row with scan code 0x1D. Names are compared exactly, so the caller passes lower case.
// The pointer goes into the constant table and stays valid.
const PcKey* named(std::string_view lower) {
    for (const KeyAlias& alias : kKeyAliases)
        if (alias.alias == lower) lower = alias.name;
    for (const PcKey& key : kPcKeys)
        if (key.name == lower) return &key;
    return nullptr;
}

// Scan code and prefix must both match: 0x1C alone is "enter", with the prefix it is "padenter".
const PcKey* rowOf(BoundKey key) {
    for (const PcKey& row : kPcKeys)
        if (row.key == key) return &row;
    return nullptr;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// SS, e0SS, either with :A (decimal) after it; `text` in lower case.
std::optional<platform::KeyEvent> rawKey(std::string_view text) {
    platform::KeyEvent key;
    // The prefix is taken off before the code is read, so "e0" alone leaves nothing and is refused
    // below.
    if (text.size() >= 2 && text[0] == 'e' && text[1] == '0') {
        key.extended = true;
        text.remove_prefix(2);
    }
    if (text.size() < 2) return std::nullopt;
    int high = hexDigit(text[0]);
    int low = hexDigit(text[1]);
    if (high < 0 || low < 0) return std::nullopt;
    key.scanCode = static_cast<std::uint8_t>(high * 16 + low);
    // Make codes run from 0x01 to 0x7F; in set 1 the top bit marks a release.
    if (key.scanCode == 0 || key.scanCode >= 0x80) return std::nullopt;
    text.remove_prefix(2);
    if (text.empty()) return key;
    // At most three digits may follow the colon, so the sum below stays under 1000 and cannot
    // overflow.
    if (text[0] != ':' || text.size() < 2 || text.size() > 4) return std::nullopt;
    int ascii = 0;
    for (char c : text.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        ascii = ascii * 10 + (c - '0');
    }
    if (ascii > 255) return std::nullopt;
    // Goes through unsigned char so that 128 to 255 keep their bits; rawName casts the same way to
    // print them.
    key.ascii = static_cast<char>(static_cast<unsigned char>(ascii));
    return key;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Writes the form rawKey reads. The longest, such as "key:e01c:255", has 12 characters and fits
// the buffer with its terminator.
std::string rawName(BoundKey key, char ascii) {
    char buffer[24];
    if (ascii == 0)
        std::snprintf(buffer, sizeof buffer, "key:%s%02x", key.extended ? "e0" : "", key.scanCode);
    else
        std::snprintf(buffer, sizeof buffer, "key:%s%02x:%d", key.extended ? "e0" : "",
                      key.scanCode, static_cast<unsigned char>(ascii));
    return buffer;
}

}  // namespace

char plainAscii(BoundKey key) {
    const PcKey* row = rowOf(key);
    return row != nullptr ? row->ascii : 0;
}

BoundKey boundKeyOf(const platform::KeyEvent& event) {
    return {event.scanCode, event.extended};
}

std::optional<BoundKey> boundKeyFromName(std::string_view name) {
    if (auto key = keyFromName(name)) return boundKeyOf(*key);
    return std::nullopt;
}

std::string boundKeyName(BoundKey key) {
    const PcKey* row = rowOf(key);
    return row != nullptr ? std::string(row->name) : rawName(key, 0);
}

std::optional<platform::KeyEvent> keyFromName(std::string_view name) {
    const std::string lower = lowerCase(name);
    if (const PcKey* row = named(lower)) {
        platform::KeyEvent event{row->key.scanCode, row->key.extended, true, row->ascii};
        // A capital letter types itself.
        if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') event.ascii = name[0];
        return event;
    }
    // Past "key:" the rest is read from the lowered copy, so hex digits may be given in either
    // case.
    if (lower.starts_with("key:")) return rawKey(std::string_view(lower).substr(4));
    return std::nullopt;
}

std::string keyName(const platform::KeyEvent& key) {
    const BoundKey bound = boundKeyOf(key);
    if (const PcKey* row = rowOf(bound)) {
        if (key.ascii == row->ascii) return std::string(row->name);
        // Shift+a gives "A", which keyFromName reads back as the capital. Shift+1 has no such name
        // and falls through to "key:02:33".
        const bool letter = row->name.size() == 1 && row->ascii >= 'a' && row->ascii <= 'z';
        if (letter && key.ascii == row->ascii - 'a' + 'A') return std::string(1, key.ascii);
    }
    return rawName(bound, key.ascii);
}

std::optional<HostKey> hostKeyOf(BoundKey key) {
    for (const HostKeyInfo& host : kHostKeys)
        if (host.key == key) return host.role;
    return std::nullopt;
}

}  // namespace vex::hosts
