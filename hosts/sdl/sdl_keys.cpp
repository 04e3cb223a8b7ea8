// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sdl_keys.h"

#include <cstring>

#include "hosts/common/input/key_names.h"

namespace vex::hosts {

namespace {

// Turns an SDL key press or release into a PC scan code with its extended flag, the pressed state
// and the character typed. Three lookups run in a fixed order and the first match wins: the letter
// or digit the layout gives, then the letter positions, then the table of the other positions. A
// key that none of them knows yields no event. Nothing is kept between calls, so each result rests
// on that event's keycode, scancode and modifiers alone.
struct PositionKey {
    SDL_Scancode sdl;
    BoundKey key;
};

// Every key but the letters and digits goes by its place.
constexpr PositionKey kPositionKeys[] = {
    {SDL_SCANCODE_ESCAPE, pcKey("esc")},
    {SDL_SCANCODE_MINUS, pcKey("minus")},
    {SDL_SCANCODE_EQUALS, pcKey("equals")},
    {SDL_SCANCODE_BACKSPACE, pcKey("backspace")},
    {SDL_SCANCODE_TAB, pcKey("tab")},
    {SDL_SCANCODE_LEFTBRACKET, pcKey("lbracket")},
    {SDL_SCANCODE_RIGHTBRACKET, pcKey("rbracket")},
    {SDL_SCANCODE_RETURN, pcKey("enter")},
    {SDL_SCANCODE_LCTRL, pcKey("lctrl")},
    {SDL_SCANCODE_SEMICOLON, pcKey("semicolon")},
    {SDL_SCANCODE_APOSTROPHE, pcKey("apostrophe")},
    {SDL_SCANCODE_GRAVE, pcKey("grave")},
    {SDL_SCANCODE_LSHIFT, pcKey("lshift")},
    {SDL_SCANCODE_BACKSLASH, pcKey("backslash")},
    {SDL_SCANCODE_COMMA, pcKey("comma")},
    {SDL_SCANCODE_PERIOD, pcKey("period")},
    {SDL_SCANCODE_SLASH, pcKey("slash")},
    {SDL_SCANCODE_RSHIFT, pcKey("rshift")},
    {SDL_SCANCODE_KP_MULTIPLY, pcKey("padstar")},
    {SDL_SCANCODE_LALT, pcKey("lalt")},
    {SDL_SCANCODE_SPACE, pcKey("space")},
    {SDL_SCANCODE_CAPSLOCK, pcKey("capslock")},
    {SDL_SCANCODE_F1, pcKey("f1")},
    {SDL_SCANCODE_F2, pcKey("f2")},
    {SDL_SCANCODE_F3, pcKey("f3")},
    {SDL_SCANCODE_F4, pcKey("f4")},
    {SDL_SCANCODE_F5, pcKey("f5")},
    {SDL_SCANCODE_F6, pcKey("f6")},
    {SDL_SCANCODE_F7, pcKey("f7")},
    {SDL_SCANCODE_F8, pcKey("f8")},
    {SDL_SCANCODE_F9, pcKey("f9")},
    {SDL_SCANCODE_F10, pcKey("f10")},
    {SDL_SCANCODE_NUMLOCKCLEAR, pcKey("numlock")},
    {SDL_SCANCODE_SCROLLLOCK, pcKey("scrolllock")},
    {SDL_SCANCODE_KP_7, pcKey("pad7")},
    {SDL_SCANCODE_KP_8, pcKey("pad8")},
    {SDL_SCANCODE_KP_9, pcKey("pad9")},
    {SDL_SCANCODE_KP_MINUS, pcKey("padminus")},
    {SDL_SCANCODE_KP_4, pcKey("pad4")},
    {SDL_SCANCODE_KP_5, pcKey("pad5")},
    {SDL_SCANCODE_KP_6, pcKey("pad6")},
    {SDL_SCANCODE_KP_PLUS, pcKey("padplus")},
    {SDL_SCANCODE_KP_1, pcKey("pad1")},
    {SDL_SCANCODE_KP_2, pcKey("pad2")},
    {SDL_SCANCODE_KP_3, pcKey("pad3")},
    {SDL_SCANCODE_KP_0, pcKey("pad0")},
    {SDL_SCANCODE_KP_PERIOD, pcKey("padperiod")},
    {SDL_SCANCODE_F11, pcKey("f11")},
    {SDL_SCANCODE_F12, pcKey("f12")},
    {SDL_SCANCODE_KP_ENTER, pcKey("padenter")},
    {SDL_SCANCODE_RCTRL, pcKey("rctrl")},
    {SDL_SCANCODE_KP_DIVIDE, pcKey("padslash")},
    {SDL_SCANCODE_RALT, pcKey("ralt")},
    {SDL_SCANCODE_HOME, pcKey("home")},
    {SDL_SCANCODE_UP, pcKey("up")},
    {SDL_SCANCODE_PAGEUP, pcKey("pgup")},
    {SDL_SCANCODE_LEFT, pcKey("left")},
    {SDL_SCANCODE_RIGHT, pcKey("right")},
    {SDL_SCANCODE_END, pcKey("end")},
    {SDL_SCANCODE_DOWN, pcKey("down")},
    {SDL_SCANCODE_PAGEDOWN, pcKey("pgdn")},
    {SDL_SCANCODE_INSERT, pcKey("insert")},
    {SDL_SCANCODE_DELETE, pcKey("delete")},
    {SDL_SCANCODE_PAUSE, pcKey("pause")},
};

// What Shift gives on the US layout for the unshifted characters.
char shifted(char c) {
    // The two strings run in parallel, so an edit to one needs the same edit at the same index of
    // the other: '[' at index 12 gives '{'.
    static const char kPlain[] = "1234567890-=[];'`\\,./";
    static const char kShift[] = "!@#$%^&*()_+{}:\"~|<>?";
    const char* at = std::strchr(kPlain, c);
    // strchr also finds the terminating zero, hence the separate test for it. A character not
    // listed, such as a space, comes back unchanged.
    return at != nullptr && c != '\0' ? kShift[at - kPlain] : c;
}

}  // namespace

std::optional<platform::KeyEvent> translateKey(const SDL_KeyboardEvent& event) {
    const SDL_Keycode sym = event.keysym.sym;
    const bool shift = (event.keysym.mod & KMOD_SHIFT) != 0;
    const bool caps = (event.keysym.mod & KMOD_CAPS) != 0;
    // The event's repeat field is not looked at, so a held key gives further presses.
    const bool pressed = event.type == SDL_KEYDOWN;
    auto typing = [pressed](BoundKey key, char ascii) {
        return platform::KeyEvent{key.scanCode, key.extended, pressed, ascii};
    };

    // Letters and digits are the keys the layout puts them on.
    if (sym >= SDLK_a && sym <= SDLK_z) {
        const char c = static_cast<char>(sym);
        // Shift and Caps Lock cancel each other: 'c' with one of them on becomes 99 - 97 + 65 =
        // 67, 'C', and with both on stays 'c'.
        return typing(kLetterKeys[c - 'a'], shift != caps ? static_cast<char>(c - 'a' + 'A') : c);
    }
    // Keypad digits have keycodes outside this range and go on to the position table, as pad0 to
    // pad9.
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        const char c = static_cast<char>(sym);
        // Caps Lock leaves digits alone, and Shift gives the US symbol whatever the layout: '2'
        // becomes '@'.
        return typing(kDigitKeys[c - '0'], shift ? shifted(c) : c);
    }
    // Keys at the letter positions whose layout gives no Latin letter: the US position.
    const SDL_Scancode code = event.keysym.scancode;
    // SDL numbers these scancodes in alphabetical order, so the difference is the index. Tested
    // after the keycode, or a layout's moved letters would go by position.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return typing(kLetterKeys[code - SDL_SCANCODE_A], 0);
    for (const PositionKey& position : kPositionKeys) {
        if (position.sdl != code) continue;
        // Enter, Esc, Backspace and Tab type their control characters; the others what the
        // layout gives.
        const char control = plainAscii(position.key);
        // Tested before the keycode, so Shift does not alter these characters.
        if (control > 0 && control < ' ') return typing(position.key, control);
        // Printable ASCII only: Delete is 127, and arrows, function keys and keypad keys lie far
        // above, so they carry character 0.
        if (sym >= 32 && sym < 127)
            return typing(position.key,
                          shift ? shifted(static_cast<char>(sym)) : static_cast<char>(sym));
        return typing(position.key, 0);
    }
    // A key at no listed position, such as Print Screen, ends here.
    return std::nullopt;
}

}  // namespace vex::hosts
