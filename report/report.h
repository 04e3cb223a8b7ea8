// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vex {

// `text` as a message shows it: printable UTF-8 as it is, every other byte (controls, DEL, C1,
// bytes that are not UTF-8) as \xHH, so that it can neither break the line nor drive the
// terminal. Past `longest` bytes it is cut short at a character, with "...".
std::string printableText(std::string_view text, std::size_t longest = std::string_view::npos);

// Tells the user about a problem: one line on stderr, prefixed with the program's name. Every
// part of the program reports this way, the game, the machine and the hosts alike.
void reportProblem(std::string_view line);

}  // namespace vex
