// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace vex::hosts {

// The Unicode character of a code page 437 glyph (0 shows as a blank, like on screen).
char32_t cp437ToUnicode(std::uint8_t character);
std::string cp437ToUtf8(std::uint8_t character);

}  // namespace vex::hosts
