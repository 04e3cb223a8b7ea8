// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/web_keys.h"

#include <cstring>

#include "hosts/common/input/key_names.h"

namespace vex::hosts {

namespace {

struct PositionKey {
    std::string_view code;
    std::uint8_t scanCode;
    bool extended;
    char ascii;  // with no Shift, when the layout gives nothing printable
};

constexpr PositionKey kPositionKeys[] = {
    {"Escape", 0x01, false, 27},
    {"Minus", 0x0C, false, '-'},
    {"Equal", 0x0D, false, '='},
    {"Backspace", 0x0E, false, 8},
    {"Tab", 0x0F, false, 9},
    {"BracketLeft", 0x1A, false, '['},
    {"BracketRight", 0x1B, false, ']'},
    {"Enter", 0x1C, false, 13},
    {"ControlLeft", 0x1D, false, 0},
    {"Semicolon", 0x27, false, ';'},
    {"Quote", 0x28, false, '\''},
    {"Backquote", 0x29, false, '`'},
    {"ShiftLeft", 0x2A, false, 0},
    {"Backslash", 0x2B, false, '\\'},
    {"IntlBackslash", 0x56, false, 0},
    {"Comma", 0x33, false, ','},
    {"Period", 0x34, false, '.'},
    {"Slash", 0x35, false, '/'},
    {"ShiftRight", 0x36, false, 0},
    {"NumpadMultiply", 0x37, false, '*'},
    {"AltLeft", 0x38, false, 0},
    {"Space", 0x39, false, ' '},
    {"CapsLock", 0x3A, false, 0},
    {"F1", 0x3B, false, 0},
    {"F2", 0x3C, false, 0},
    {"F3", 0x3D, false, 0},
    {"F4", 0x3E, false, 0},
    {"F5", 0x3F, false, 0},
    {"F6", 0x40, false, 0},
    {"F7", 0x41, false, 0},
    {"F8", 0x42, false, 0},
    {"F9", 0x43, false, 0},
    {"F10", 0x44, false, 0},
    {"NumLock", 0x45, false, 0},
    {"ScrollLock", 0x46, false, 0},
    {"Numpad7", 0x47, false, 0},
    {"Numpad8", 0x48, false, 0},
    {"Numpad9", 0x49, false, 0},
    {"NumpadSubtract", 0x4A, false, '-'},
    {"Numpad4", 0x4B, false, 0},
    {"Numpad5", 0x4C, false, 0},
    {"Numpad6", 0x4D, false, 0},
    {"NumpadAdd", 0x4E, false, '+'},
    {"Numpad1", 0x4F, false, 0},
    {"Numpad2", 0x50, false, 0},
    {"Numpad3", 0x51, false, 0},
    {"Numpad0", 0x52, false, 0},
    {"NumpadDecimal", 0x53, false, 0},
    {"F11", 0x57, false, 0},
    {"F12", 0x58, false, 0},
    {"NumpadEnter", 0x1C, true, 13},
    {"ControlRight", 0x1D, true, 0},
    {"NumpadDivide", 0x35, true, '/'},
    {"AltRight", 0x38, true, 0},
    {"Home", 0x47, true, 0},
    {"ArrowUp", 0x48, true, 0},
    {"PageUp", 0x49, true, 0},
    {"ArrowLeft", 0x4B, true, 0},
    {"ArrowRight", 0x4D, true, 0},
    {"End", 0x4F, true, 0},
    {"ArrowDown", 0x50, true, 0},
    {"PageDown", 0x51, true, 0},
    {"Insert", 0x52, true, 0},
    {"Delete", 0x53, true, 0},
    {"Pause", 0x45, true, 0},
};

bool isLatinLetterOrDigit(std::string_view key) {
    if (key.size() != 1) return false;
    const char c = key[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::optional<platform::KeyEvent> translateBrowserKey(std::string_view code, std::string_view key,
                                                      bool pressed) {
    // The layout's own letter or digit, with the character it types (Shift and Caps Lock are
    // already in `key`). The keypad goes by position: its 4 and 6 move the base.
    const bool keypad = code.substr(0, 6) == "Numpad";
    if (!keypad && isLatinLetterOrDigit(key)) {
        const char c = key[0];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        auto event = keyFromName(std::string_view(&lower, 1));
        if (!event) return std::nullopt;
        event->ascii = c;
        event->pressed = pressed;
        return event;
    }
    // A letter or digit position whose layout gives no Latin character (or a shifted digit):
    // the US position, with the character when it is plain ASCII.
    const char ascii = key.size() == 1 && key[0] >= 32 && key[0] < 127 ? key[0] : 0;
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        const char letter = static_cast<char>(code[3] - 'A' + 'a');
        auto event = keyFromName(std::string_view(&letter, 1));
        event->ascii = ascii;
        event->pressed = pressed;
        return event;
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
        auto event = keyFromName(code.substr(5, 1));
        event->ascii = ascii;
        event->pressed = pressed;
        return event;
    }
    for (const PositionKey& position : kPositionKeys) {
        if (position.code != code) continue;
        platform::KeyEvent event{position.scanCode, position.extended, pressed, position.ascii};
        // Printable keys type what the layout gives (Shift included); control keys keep theirs.
        if (ascii != 0 && position.ascii >= 32) event.ascii = ascii;
        return event;
    }
    return std::nullopt;
}

}  // namespace vex::hosts
