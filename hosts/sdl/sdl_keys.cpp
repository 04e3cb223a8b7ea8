// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sdl_keys.h"

#include <cstring>

#include "hosts/common/input/key_names.h"

namespace vex::hosts {

namespace {

struct PositionKey {
    SDL_Scancode sdl;
    std::uint8_t scanCode;
    bool extended;
};

constexpr PositionKey kPositionKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false},
    {SDL_SCANCODE_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x0F, false},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
    {SDL_SCANCODE_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, 0x1D, false},
    {SDL_SCANCODE_SEMICOLON, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0x29, false},
    {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false},
    {SDL_SCANCODE_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, 0x35, false},
    {SDL_SCANCODE_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, 0x38, false},
    {SDL_SCANCODE_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    {SDL_SCANCODE_F1, 0x3B, false},
    {SDL_SCANCODE_F2, 0x3C, false},
    {SDL_SCANCODE_F3, 0x3D, false},
    {SDL_SCANCODE_F4, 0x3E, false},
    {SDL_SCANCODE_F5, 0x3F, false},
    {SDL_SCANCODE_F6, 0x40, false},
    {SDL_SCANCODE_F7, 0x41, false},
    {SDL_SCANCODE_F8, 0x42, false},
    {SDL_SCANCODE_F9, 0x43, false},
    {SDL_SCANCODE_F10, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
    {SDL_SCANCODE_KP_7, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false},
    {SDL_SCANCODE_KP_4, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x4C, false},
    {SDL_SCANCODE_KP_6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_KP_1, 0x4F, false},
    {SDL_SCANCODE_KP_2, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x51, false},
    {SDL_SCANCODE_KP_0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_F11, 0x57, false},
    {SDL_SCANCODE_F12, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true},
    {SDL_SCANCODE_RCTRL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    {SDL_SCANCODE_RALT, 0x38, true},
    {SDL_SCANCODE_HOME, 0x47, true},
    {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, 0x49, true},
    {SDL_SCANCODE_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, 0x53, true},
    // No set-1 make code of its own: named as the key bindings name it.
    {SDL_SCANCODE_PAUSE, 0x45, true},
};

// What Shift gives on the US layout for the unshifted characters.
char shifted(char c) {
    static const char kPlain[] = "1234567890-=[];'`\\,./";
    static const char kShift[] = "!@#$%^&*()_+{}:\"~|<>?";
    const char* at = std::strchr(kPlain, c);
    return at != nullptr && c != '\0' ? kShift[at - kPlain] : c;
}

}  // namespace

std::optional<platform::KeyEvent> translateKey(const SDL_KeyboardEvent& event) {
    const SDL_Keycode sym = event.keysym.sym;
    const bool shift = (event.keysym.mod & KMOD_SHIFT) != 0;
    const bool caps = (event.keysym.mod & KMOD_CAPS) != 0;
    const bool pressed = event.type == SDL_KEYDOWN;

    if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9)) {
        char c = static_cast<char>(sym);
        auto key = keyFromName(std::string_view(&c, 1));
        if (!key) return std::nullopt;
        if (c >= 'a' && c <= 'z') {
            if (shift != caps) key->ascii = static_cast<char>(c - 'a' + 'A');
        } else if (shift) {
            key->ascii = shifted(c);
        }
        key->pressed = pressed;
        return key;
    }
    // Keys at the letter positions whose layout gives no Latin letter: the US position.
    const SDL_Scancode code = event.keysym.scancode;
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        char c = static_cast<char>('a' + (code - SDL_SCANCODE_A));
        auto key = keyFromName(std::string_view(&c, 1));
        key->ascii = 0;
        key->pressed = pressed;
        return key;
    }
    for (const PositionKey& position : kPositionKeys) {
        if (position.sdl != code) continue;
        platform::KeyEvent key{position.scanCode, position.extended, pressed, 0};
        if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)
            key.ascii = 13;
        else if (code == SDL_SCANCODE_ESCAPE)
            key.ascii = 27;
        else if (code == SDL_SCANCODE_BACKSPACE)
            key.ascii = 8;
        else if (code == SDL_SCANCODE_TAB)
            key.ascii = 9;
        else if (sym >= 32 && sym < 127)
            key.ascii = shift ? shifted(static_cast<char>(sym)) : static_cast<char>(sym);
        return key;
    }
    return std::nullopt;
}

}  // namespace vex::hosts
