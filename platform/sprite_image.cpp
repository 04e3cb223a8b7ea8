// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sprite_image.h"

namespace vex::platform {
namespace {

// Rows are rounded up to whole bytes. Five CGA pixels need 10 bits, so 2 bytes; nine EGA pixels
// need 2 bytes in each of four planes, so 8. Packing and reading must both use this size, or the
// rows would shift.
int bytesPerRow(AdapterFormat format, int width) {
    switch (format) {
        case AdapterFormat::Cga:
            return (2 * width + 7) / 8;
        case AdapterFormat::Ega:
            return 4 * ((width + 7) / 8);
        case AdapterFormat::Vga:
            return width;
    }
    return 0;
}

// The inverse of spriteWidth. A width of 10 is stored as 20 for CGA, 10 for EGA and 80 for VGA.
int widthField(AdapterFormat format, int width) {
    switch (format) {
        case AdapterFormat::Cga:
            return 2 * width;
        case AdapterFormat::Ega:
            return width;
        case AdapterFormat::Vga:
            return 8 * width;
    }
    return 0;
}

// Skips the two header words and takes the low byte for an even index: index 3 is the high byte of
// word 3. Bytes past the end read as 0, so an image with too few words shows colour 0 there.
std::uint8_t byteAt(const SpriteImage& image, std::size_t index) {
    std::size_t word = 2 + index / 2;
    if (word >= image.words.size()) return 0;
    return static_cast<std::uint8_t>(image.words[word] >> (8 * (index % 2)));
}

}  // namespace

SpriteImage packSpriteImage(AdapterFormat format, int width, int height,
                            const std::vector<std::uint8_t>& colours) {
    SpriteImage image;
    // An image without words counts as empty, and its width and height then read as 0.
    if (width <= 0 || height <= 0) return image;
    int rowBytes = bytesPerRow(format, width);
    // The bytes must start at zero because CGA and EGA pixels are merged in with OR.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            std::size_t at = static_cast<std::size_t>(y) * width + x;
            // A grid that is too short is filled out with colour 0.
            std::uint8_t c = at < colours.size() ? colours[at] : 0;
            switch (format) {
                case AdapterFormat::Cga:
                    // Four pixels share a byte, leftmost highest: pixel 5 goes into byte 1,
                    // shifted left by 4. Only the low two bits of the colour are kept.
                    row[x / 4] |= static_cast<std::uint8_t>((c & 3) << (6 - 2 * (x % 4)));
                    break;
                case AdapterFormat::Ega: {
                    int planeBytes = (width + 7) / 8;
                    // Each colour bit goes to its own plane. Colour 5 at x = 9 in a 16-pixel row
                    // sets mask 0x40 in byte 1 (plane 0) and byte 5 (plane 2). Higher colour bits
                    // are dropped.
                    for (int plane = 0; plane < 4; ++plane)
                        if (c & (1 << plane))
                            row[plane * planeBytes + x / 8] |=
                                static_cast<std::uint8_t>(0x80 >> (x % 8));
                    break;
                }
                case AdapterFormat::Vga:
                    row[x] = c;
                    break;
            }
        }
    }
    image.words.reserve(2 + (bytes.size() + 1) / 2);
    // The header fields have 16 bits, so a VGA width must stay below 8192 for the stored value to
    // be right.
    image.words.push_back(static_cast<std::uint16_t>(widthField(format, width)));
    image.words.push_back(static_cast<std::uint16_t>(height));
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // An odd number of bytes leaves the last high byte as zero.
        std::uint16_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        image.words.push_back(static_cast<std::uint16_t>(bytes[i] | (high << 8)));
    }
    return image;
}

int spriteWidth(AdapterFormat format, const SpriteImage& image) {
    if (image.empty()) return 0;
    int field = image.words[0];
    switch (format) {
        case AdapterFormat::Cga:
            return field / 2;
        case AdapterFormat::Ega:
            return field;
        case AdapterFormat::Vga:
            return field / 8;
    }
    return 0;
}

int spriteHeight(const SpriteImage& image) {
    return image.empty() ? 0 : image.words[1];
}

std::uint8_t spritePixel(AdapterFormat format, const SpriteImage& image, int x, int y) {
    int width = spriteWidth(format, image);
    // Points outside the image give 0, so they cannot read into a neighbouring row.
    if (x < 0 || y < 0 || x >= width || y >= spriteHeight(image)) return 0;
    std::size_t rowStart = static_cast<std::size_t>(y) * bytesPerRow(format, width);
    switch (format) {
        case AdapterFormat::Cga:
            return (byteAt(image, rowStart + x / 4) >> (6 - 2 * (x % 4))) & 3;
        case AdapterFormat::Ega: {
            int planeBytes = (width + 7) / 8;
            std::uint8_t c = 0;
            // Gathers one bit from each plane, the reverse of the packing loop.
            for (int plane = 0; plane < 4; ++plane)
                if (byteAt(image, rowStart + plane * planeBytes + x / 8) & (0x80 >> (x % 8)))
                    c |= static_cast<std::uint8_t>(1 << plane);
            return c;
        }
        case AdapterFormat::Vga:
            return byteAt(image, rowStart + x);
    }
    return 0;
}

// The reference points into the image's own cache: it lasts no longer than the image, and a later
// call may rewrite it after a change. The cache is written even through a const image, so two
// threads must not call this on one image at once.
const std::vector<std::uint8_t>& spriteColours(AdapterFormat format, const SpriteImage& image) {
    auto& cache = image.unpacked;
    // Comparing all the words catches direct edits to them, with no need for a separate changed
    // flag.
    if (cache.format == format && cache.words == image.words && !cache.words.empty())
        return cache.colours;
    int width = spriteWidth(format, image), height = spriteHeight(image);
    cache.colours.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            cache.colours[static_cast<std::size_t>(y) * width + x] =
                spritePixel(format, image, x, y);
    // The words and format are stored beside the colours so that the next call can tell whether
    // they still match.
    cache.words = image.words;
    cache.format = format;
    return cache.colours;
}

}  // namespace vex::platform
