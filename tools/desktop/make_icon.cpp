// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the desktop icon from the game's own 30-point alien in its VGA colours: each pixel a
// square block, SIZE/16 wide (the alien fits a 16-pixel cell), centred on a transparent square
// of SIZE pixels.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/graphics/graphics.h"
#include "game/state/game_state.h"
#include "hosts/common/picture/png_writer.h"
#include "platform/machine.h"

namespace {

// Renders one game sprite in memory and writes it as a PNG. A Machine is set to the VGA mode and
// bound before the sprite set is loaded; the sprite then comes from the shared `gs`, is enlarged
// by whole blocks into an RGBA buffer and is encoded. Wrong usage exits with 2, a sprite that does
// not fit or a failed write with 1.
constexpr int kVgaAdapter = 2;
constexpr int kCell = 16;

}  // namespace

int main(int argc, char** argv) {
    using namespace vex;
    // Text that is no number gives 0, which the lower limit below refuses.
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (argc != 3 || size < kCell || size > 1024) {
        std::fprintf(stderr, "usage: make_icon SIZE OUTPUT.png (SIZE 16 to 1024)\n");
        return 2;
    }
    // The division drops the remainder: a SIZE of 100 gives blocks of 6, and the pixels left over
    // become margin.
    const int block = size / kCell;
    const char* output = argv[2];
    platform::Font text{16, std::vector<std::uint8_t>(256 * 16, 0)};
    platform::Font graphics{8, std::vector<std::uint8_t>(256 * 8, 0)};
    platform::Machine machine(text, graphics);
    machine.setScreenMode(platform::ScreenMode::Vga);
    const auto palette = machine.displayPalette();
    bindMachine(&machine);
    loadSpriteSet(kVgaAdapter);
    const platform::SpriteImage& alien = gs.images.alien30A;
    const int width = platform::spriteWidth(platform::AdapterFormat::Vga, alien);
    const int height = platform::spriteHeight(alien);
    // Past this check `left` and `top` cannot be negative, which keeps the index into `rgba`
    // inside the buffer.
    if (width * block > size || height * block > size || width <= 0 || height <= 0) {
        std::fprintf(stderr, "make_icon: the alien is %dx%d, too big for the icon\n", width,
                     height);
        return 1;
    }
    // Zero alpha everywhere, so a pixel that is skipped below stays transparent.
    std::vector<std::uint8_t> rgba(size * size * 4, 0);
    const int left = (size - width * block) / 2, top = (size - height * block) / 2;
    for (int y = 0; y < height * block; ++y)
        for (int x = 0; x < width * block; ++x) {
            // Dividing by `block` goes back to sprite coordinates: with blocks of 6, x from 0 to 5
            // all read column 0.
            const std::uint8_t colour =
                platform::spritePixel(platform::AdapterFormat::Vga, alien, x / block, y / block);
            if (colour == 0) continue;  // the background shows through
            const std::uint32_t rgb = palette[colour];
            std::uint8_t* at = &rgba[((top + y) * size + left + x) * 4];
            at[0] = static_cast<std::uint8_t>(rgb >> 16);
            at[1] = static_cast<std::uint8_t>(rgb >> 8);
            at[2] = static_cast<std::uint8_t>(rgb);
            at[3] = 255;
        }
    // The machine is a local of main, so the global binding is dropped before it goes.
    bindMachine(nullptr);
    const std::vector<std::uint8_t> png = hosts::encodePngRgba(size, size, rgba);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
