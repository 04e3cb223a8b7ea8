// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report.h"

#include <cstdio>
#include <string>

namespace vex {

namespace {

// Length of the UTF-8 sequence of a printable character at `at`, or 0 for a byte that would
// break the line or drive the terminal: controls (C0, DEL, C1) and bytes that are not UTF-8.
std::size_t printableLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const char32_t shortest[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string printableText(std::string_view text, std::size_t longest) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t at = 0;
    for (; at < text.size() && at < longest;) {
        if (const std::size_t length = printableLength(text, at); length > 0) {
            if (at + length > longest) break;
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[at++]);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    if (at < text.size()) out += "...";
    return out;
}

void reportProblem(std::string_view line) {
    // Paths and words come from the user: a newline in one must not make a second line, nor
    // an escape sequence reach the terminal.
    std::string text = "vexaron: " + printableText(line);
    text += '\n';
    // One write, so that lines from the audio thread and the main thread never interleave.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace vex
