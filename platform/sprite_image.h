// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace vex::platform {

// An image block in the capture format of the screen mode it was made for:
// word 0 the width field (width x bits per pixel per plane), word 1 the height,
// then the packed rows, bytes packed into words low byte first.
//   CGA: 2 bits a pixel, leftmost pixel in the high bits, rows padded to a byte.
//   EGA: per row four plane rows (plane 0..3), each ceil(w/8) bytes, leftmost pixel in bit 7.
//   VGA: one byte a pixel, rows not padded.
enum class AdapterFormat { Cga, Ega, Vga };

struct SpriteImage {
    std::vector<std::uint16_t> words;

    bool empty() const { return words.size() < 2; }

    // The colours unpacked for drawing, made again whenever the words or the format differ from
    // the ones they were made from; an image is drawn many times and changed seldom.
    struct Unpacked {
        std::vector<std::uint16_t> words;
        AdapterFormat format = AdapterFormat::Vga;
        std::vector<std::uint8_t> colours;
    };
    mutable Unpacked unpacked;
};

// Packs a grid of colour numbers (row-major, width x height) into the capture format.
SpriteImage packSpriteImage(AdapterFormat format, int width, int height,
                            const std::vector<std::uint8_t>& colours);

// Width and height in pixels of a packed image.
int spriteWidth(AdapterFormat format, const SpriteImage& image);
int spriteHeight(const SpriteImage& image);

// Colour number of pixel (x, y) of a packed image.
std::uint8_t spritePixel(AdapterFormat format, const SpriteImage& image, int x, int y);

// Every pixel's colour number, row-major, width x height, as spritePixel gives them.
const std::vector<std::uint8_t>& spriteColours(AdapterFormat format, const SpriteImage& image);

}  // namespace vex::platform
