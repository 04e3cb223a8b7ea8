// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged or hostile font file is refused with a reason, never read past its end; an
// accepted one holds every row of its 256 glyphs (the loader then picks 8 and 16 high).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/font.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string error;
    auto font = vex::platform::parsePsfFont(bytes, error);
    if (!font) {
        if (error.empty()) {
            std::fprintf(stderr, "font refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    if (font->height < 1 || font->height > 32 ||
        font->glyphs.size() != static_cast<std::size_t>(256 * font->height)) {
        std::fprintf(stderr, "accepted font of height %d with %zu rows\n", font->height,
                     font->glyphs.size());
        std::abort();
    }
    unsigned sum = 0;
    for (int c = 0; c < 256; ++c) {
        for (int y = 0; y < font->height; ++y) sum += font->row(c, y);
    }
    return static_cast<int>(sum & 0);
}
