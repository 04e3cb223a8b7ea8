// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vex {

// The numeric value of a text the way BASIC's VAL reads it: leading blanks skipped, an
// optional sign, digits, an optional fraction; a text that does not start with a number is 0.
double numericValue(const std::string& text);

// A number taken to the nearest 16-bit value (a half to the even neighbour), limited to
// -32768..32767 so that stored or typed numbers that do not fit cannot wrap.
int toInt16Clamped(double value);

}  // namespace vex
