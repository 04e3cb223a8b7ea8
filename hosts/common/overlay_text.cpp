/*
 * Draws a short text as a framed ARGB image and lays such images over a picture while copying it
 * to an output buffer. renderOverlayText makes the image once at its final size; composeRows then
 * works on a band of rows, first copying or dimming the picture and afterwards blending the
 * overlays in. Because of that order the overlays keep their full brightness over a dimmed
 * picture.
 */
#include "hosts/common/overlay_text.h"

#include <algorithm>

namespace vex::hosts {

namespace {

constexpr std::uint32_t kBox = 0xFF000000;
constexpr std::uint32_t kInk = 0xFFFFFF55;
constexpr int kMargin = 4;   // font pixels around the text
constexpr int kFrameAt = 1;  // the frame's distance from the edge, in font pixels

// Halves all three channels with one shift. The mask removes the bit each channel would drop into
// its neighbour: 0xFFFF55 becomes 0x7F7F2A.
std::uint32_t dimmed(std::uint32_t pixel) {
    return 0xFF000000 | ((pixel >> 1) & 0x7F7F7F);
}

// Blends each channel by the upper pixel's alpha and returns an opaque pixel: 200 at alpha 128
// over 100 gives (200*128 + 100*127) / 255 = 150.
std::uint32_t over(std::uint32_t under, std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0xFF) return pixel;
    std::uint32_t result = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t top = (pixel >> shift) & 0xFF, bottom = (under >> shift) & 0xFF;
        result |= ((top * alpha + bottom * (255 - alpha)) / 255) << shift;
    }
    return result;
}

}  // namespace

OverlayImage renderOverlayText(const platform::Font& font8x8, const std::string& text,
                               int pixelSize) {
    const int size = std::max(1, pixelSize);
    OverlayImage image;
    // "PAUSED" at pixel size 2 is (6*8 + 8) * 2 = 112 wide and (8 + 8) * 2 = 32 high.
    image.width = (static_cast<int>(text.size()) * 8 + 2 * kMargin) * size;
    image.height = (8 + 2 * kMargin) * size;
    image.argb.assign(static_cast<std::size_t>(image.width) * image.height, kBox);
    const int inset = kFrameAt * size;
    for (int y = inset; y < image.height - inset; ++y)
        for (int x = inset; x < image.width - inset; ++x) {
            const bool edge = y < inset + size || y >= image.height - inset - size ||
                              x < inset + size || x >= image.width - inset - size;
            if (edge) image.argb[static_cast<std::size_t>(y) * image.width + x] = kInk;
        }
    if (font8x8.height <= 0) return image;
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (int y = 0; y < 8; ++y) {
            // Fonts of other heights are sampled down or up to 8 rows; one 16 high gives its rows
            // 0, 2, 4 up to 14. The cast keeps characters above 127 from becoming negative
            // indexes.
            const std::uint8_t bits =
                font8x8.row(static_cast<unsigned char>(text[i]), y * font8x8.height / 8);
            for (int x = 0; x < 8; ++x) {
                if ((bits & (0x80 >> x)) == 0) continue;
                const int left = (kMargin + static_cast<int>(i) * 8 + x) * size;
                const int top = (kMargin + y) * size;
                for (int dy = 0; dy < size; ++dy)
                    std::fill_n(
                        &image.argb[static_cast<std::size_t>(top + dy) * image.width + left], size,
                        kInk);
            }
        }
    }
    return image;
}

void composeRows(const std::uint32_t* picture, int width, int height, int first, int last, bool dim,
                 const std::vector<PlacedOverlay>& overlays, std::uint32_t* out, int outStride) {
    // Rows outside the clamped band are neither read nor written, and overlays are clipped to it
    // too, so a picture can be composed in separate bands.
    first = std::max(first, 0);
    last = std::min(last, height);
    for (int y = first; y < last; ++y) {
        const std::uint32_t* from = picture + static_cast<std::size_t>(y) * width;
        std::uint32_t* to = out + static_cast<std::size_t>(y) * outStride;
        if (dim)
            std::transform(from, from + width, to, dimmed);
        else
            std::copy_n(from, width, to);
    }
    for (const PlacedOverlay& placed : overlays) {
        const OverlayImage& image = *placed.image;
        const int left = std::max(placed.x, 0);
        const int right = std::min(placed.x + image.width, width);
        const int top = std::max(placed.y, first);
        const int bottom = std::min(placed.y + image.height, last);
        for (int y = top; y < bottom; ++y) {
            const std::uint32_t* src =
                image.argb.data() + static_cast<std::size_t>(y - placed.y) * image.width;
            std::uint32_t* dst = out + static_cast<std::size_t>(y) * outStride;
            // Reads back what was just written, so overlapping overlays stack in the order of the
            // list.
            for (int x = left; x < right; ++x) dst[x] = over(dst[x], src[x - placed.x]);
        }
    }
}

}  // namespace vex::hosts
