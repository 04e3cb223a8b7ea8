// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace vex::scores {

struct NameRefusal {
    std::string reason;
};

// A name for a table entry: valid UTF-8, brought to Unicode NFC, then 1 to 16 code points, each
// one a letter, mark, number, punctuation, symbol or the plain space; no control, format
// (invisible), private-use or unassigned character, no line or paragraph separator, and no
// space at either end. Returns the normalised name or why it is refused.
std::variant<std::string, NameRefusal> checkPlayerName(std::string_view raw);

}  // namespace vex::scores
