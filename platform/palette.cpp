// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/palette.h"

namespace vex::platform {
namespace {

std::uint32_t rgb6(int r, int g, int b) {
    auto eight = [](int v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
    return (eight(r) << 16) | (eight(g) << 8) | eight(b);
}

// One block of 24 hues around the colour wheel, from blue through red, yellow, green and
// cyan back towards blue; `levels` are the off value, three steps and the full value.
void hueBlock(std::array<std::uint32_t, 256>& p, int first, const int (&levels)[5]) {
    const int lo = levels[0], hi = levels[4];
    const int s[3] = {levels[1], levels[2], levels[3]};
    int i = first;
    auto put = [&](int r, int g, int b) { p[i++] = rgb6(r, g, b); };
    put(lo, lo, hi);
    for (int k = 0; k < 3; ++k) put(s[k], lo, hi);
    put(hi, lo, hi);
    for (int k = 2; k >= 0; --k) put(hi, lo, s[k]);
    put(hi, lo, lo);
    for (int k = 0; k < 3; ++k) put(hi, s[k], lo);
    put(hi, hi, lo);
    for (int k = 2; k >= 0; --k) put(s[k], hi, lo);
    put(lo, hi, lo);
    for (int k = 0; k < 3; ++k) put(lo, hi, s[k]);
    put(lo, hi, hi);
    for (int k = 2; k >= 0; --k) put(lo, s[k], hi);
}

}  // namespace

const std::array<std::uint32_t, 16>& egaColours() {
    static const std::array<std::uint32_t, 16> colours = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return colours;
}

const std::array<std::uint32_t, 256>& vgaDefaultPalette() {
    static const std::array<std::uint32_t, 256> palette = [] {
        std::array<std::uint32_t, 256> p{};
        for (int i = 0; i < 16; ++i) p[i] = egaColours()[i];
        const int greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                               0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
        for (int i = 0; i < 16; ++i) p[16 + i] = rgb6(greys[i], greys[i], greys[i]);
        // High, medium and low intensity, each at high, medium and low saturation.
        const int blocks[9][5] = {{0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F},
                                  {0x2D, 0x31, 0x36, 0x3A, 0x3F}, {0x00, 0x07, 0x0E, 0x15, 0x1C},
                                  {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
                                  {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10},
                                  {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
        for (int b = 0; b < 9; ++b) hueBlock(p, 32 + 24 * b, blocks[b]);
        return p;  // 248..255 stay black
    }();
    return palette;
}

}  // namespace vex::platform
