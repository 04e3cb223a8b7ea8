// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace vex {

// The 70 words of the keyboard routine, in the order start-up loads them.
extern const std::array<std::uint16_t, 70> kKeyboardHandlerWords;

void saveKeyboardVector();
void installKeyboardHandler();
void removeKeyboardHandler();
void flushBiosKeyboard();
void clearKeyLatches();

void detectMouse();
void serviceMouse();
void readMouseChoice();
void waitMouseRelease();

}  // namespace vex
