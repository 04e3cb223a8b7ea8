// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/settings/numeric_text.h"

#include <cctype>

#include "game/state/numbers.h"

namespace vex {

// Reads numbers from text and fits them into 16 bits. numericValue moves one index through blanks,
// sign, digits and fraction and stops at the first character that does not fit, so " 12.5x" gives
// 12.5.
double numericValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    double sign = 1.0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') sign = -1.0;
        ++i;
    }
    double value = 0.0;
    // The cast matters because isdigit is undefined for negative char values.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10.0 + (text[i] - '0');
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            value += (text[i] - '0') * scale;
            scale /= 10.0;
            ++i;
        }
    }
    return sign * value;
}

int toInt16Clamped(double value) {
    // Limits are tested before rounding, so the conversion to int stays in range; 32766.5 rounds
    // to 32766.
    if (value >= 32767.0) return 32767;
    if (value <= -32768.0) return -32768;
    return static_cast<int>(roundHalfEven(value));
}

}  // namespace vex
