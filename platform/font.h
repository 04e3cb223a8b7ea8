// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vex::platform {

// A bitmap font of 256 glyphs, 8 pixels wide, in code page 437 order.
struct Font {
    int height = 0;                    // 8 or 16
    std::vector<std::uint8_t> glyphs;  // 256 * height rows, bit 7 = leftmost pixel

    std::uint8_t row(int character, int y) const {
        return glyphs[static_cast<std::size_t>(character & 0xFF) * height + y];
    }
};

// Parses a PSF1 or PSF2 font (gzip-compressed or not) of 8-pixel-wide glyphs and at least
// 256 glyphs. Returns nothing and sets `error` when the data is not such a font.
std::optional<Font> parsePsfFont(const std::vector<std::uint8_t>& fileBytes, std::string& error);

struct FontPair {
    Font text8x16;
    Font graphics8x8;
};

// Looks for the console fonts in `extraDirectory` (when not empty) and the usual system
// directories. Returns nothing and sets `error` to one line naming what is missing. A font
// in `extraDirectory` that cannot be used is reported, one line each, and passed over.
std::optional<FontPair> loadConsoleFonts(const std::string& extraDirectory, std::string& error);

// The same search over exactly these directories, in order.
std::optional<FontPair> loadConsoleFontsFrom(const std::vector<std::string>& directories,
                                             std::string& error);

}  // namespace vex::platform
