// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/web_keys.h"

#include <cstring>

#include "hosts/common/input/key_names.h"

namespace vex::hosts {

namespace {

struct PositionKey {
    std::string_view code;
    BoundKey key;
};

// Every key but the letters and digits goes by its place.
constexpr PositionKey kPositionKeys[] = {
    {"Escape", pcKey("esc")},
    {"Minus", pcKey("minus")},
    {"Equal", pcKey("equals")},
    {"Backspace", pcKey("backspace")},
    {"Tab", pcKey("tab")},
    {"BracketLeft", pcKey("lbracket")},
    {"BracketRight", pcKey("rbracket")},
    {"Enter", pcKey("enter")},
    {"ControlLeft", pcKey("lctrl")},
    {"Semicolon", pcKey("semicolon")},
    {"Quote", pcKey("apostrophe")},
    {"Backquote", pcKey("grave")},
    {"ShiftLeft", pcKey("lshift")},
    {"Backslash", pcKey("backslash")},
    {"IntlBackslash", pcKey("intlbackslash")},
    {"Comma", pcKey("comma")},
    {"Period", pcKey("period")},
    {"Slash", pcKey("slash")},
    {"ShiftRight", pcKey("rshift")},
    {"NumpadMultiply", pcKey("padstar")},
    {"AltLeft", pcKey("lalt")},
    {"Space", pcKey("space")},
    {"CapsLock", pcKey("capslock")},
    {"F1", pcKey("f1")},
    {"F2", pcKey("f2")},
    {"F3", pcKey("f3")},
    {"F4", pcKey("f4")},
    {"F5", pcKey("f5")},
    {"F6", pcKey("f6")},
    {"F7", pcKey("f7")},
    {"F8", pcKey("f8")},
    {"F9", pcKey("f9")},
    {"F10", pcKey("f10")},
    {"NumLock", pcKey("numlock")},
    {"ScrollLock", pcKey("scrolllock")},
    {"Numpad7", pcKey("pad7")},
    {"Numpad8", pcKey("pad8")},
    {"Numpad9", pcKey("pad9")},
    {"NumpadSubtract", pcKey("padminus")},
    {"Numpad4", pcKey("pad4")},
    {"Numpad5", pcKey("pad5")},
    {"Numpad6", pcKey("pad6")},
    {"NumpadAdd", pcKey("padplus")},
    {"Numpad1", pcKey("pad1")},
    {"Numpad2", pcKey("pad2")},
    {"Numpad3", pcKey("pad3")},
    {"Numpad0", pcKey("pad0")},
    {"NumpadDecimal", pcKey("padperiod")},
    {"F11", pcKey("f11")},
    {"F12", pcKey("f12")},
    {"NumpadEnter", pcKey("padenter")},
    {"ControlRight", pcKey("rctrl")},
    {"NumpadDivide", pcKey("padslash")},
    {"AltRight", pcKey("ralt")},
    {"Home", pcKey("home")},
    {"ArrowUp", pcKey("up")},
    {"PageUp", pcKey("pgup")},
    {"ArrowLeft", pcKey("left")},
    {"ArrowRight", pcKey("right")},
    {"End", pcKey("end")},
    {"ArrowDown", pcKey("down")},
    {"PageDown", pcKey("pgdn")},
    {"Insert", pcKey("insert")},
    {"Delete", pcKey("delete")},
    {"Pause", pcKey("pause")},
};

bool isLatinLetterOrDigit(std::string_view key) {
    if (key.size() != 1) return false;
    const char c = key[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::optional<platform::KeyEvent> translateBrowserKey(std::string_view code, std::string_view key,
                                                      bool pressed) {
    auto typing = [pressed](BoundKey pc, char ascii) {
        return platform::KeyEvent{pc.scanCode, pc.extended, pressed, ascii};
    };
    // The layout's own letter or digit, with the character it types (Shift and Caps Lock are
    // already in `key`). The keypad goes by position: its 4 and 6 move the base.
    const bool keypad = code.substr(0, 6) == "Numpad";
    if (!keypad && isLatinLetterOrDigit(key)) {
        const char c = key[0];
        if (c >= '0' && c <= '9') return typing(kDigitKeys[c - '0'], c);
        return typing(kLetterKeys[(c | 0x20) - 'a'], c);
    }
    // A letter or digit position whose layout gives no Latin character (or a shifted digit):
    // the US position, with the character when it is plain ASCII.
    const char ascii = key.size() == 1 && key[0] >= 32 && key[0] < 127 ? key[0] : 0;
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return typing(kLetterKeys[code[3] - 'A'], ascii);
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return typing(kDigitKeys[code[5] - '0'], ascii);
    for (const PositionKey& position : kPositionKeys) {
        if (position.code != code) continue;
        // Printable keys type what the layout gives (Shift included); control keys keep theirs.
        const char plain = plainAscii(position.key);
        return typing(position.key, ascii != 0 && plain >= 32 ? ascii : plain);
    }
    return std::nullopt;
}

}  // namespace vex::hosts
