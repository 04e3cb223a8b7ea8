// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/picture/overlay_text.h"

#include <algorithm>

namespace vex::hosts {

namespace {

// Draws small text boxes and lays them over the picture. The render functions build an opaque
// image laid out in font pixels, each a square of output pixels, and overlayLineAt reverses that
// layout to find the line at a height, so both depend on the constants here. The compose functions
// all end in one routine, which copies or dims the picture within the area and then blends the
// placed images on top. No state is kept between calls.
constexpr std::uint32_t kBox = 0xFF000000;
constexpr std::uint32_t kInk = 0xFFFFFF55;
constexpr int kMargin = 4;      // font pixels around the text
constexpr int kFrameAt = 1;     // the frame's distance from the edge, in font pixels
constexpr int kLinePitch = 10;  // font pixels from one line's top to the next

std::uint32_t dimmed(std::uint32_t pixel) {
    // The shift pushes each channel's lowest bit into the channel below, and the mask drops it:
    // 0xFFFF55 becomes 0x7F7F2A.
    return 0xFF000000 | ((pixel >> 1) & 0x7F7F7F);
}

std::uint32_t over(std::uint32_t under, std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0xFF) return pixel;
    std::uint32_t result = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t top = (pixel >> shift) & 0xFF, bottom = (under >> shift) & 0xFF;
        // Dividing by 255 lets alpha 0 leave the pixel below exactly as it was; 255 over 0 at
        // alpha 128 gives 128.
        result |= ((top * alpha + bottom * (255 - alpha)) / 255) << shift;
    }
    return result;
}

}  // namespace

OverlayImage renderOverlayText(const platform::Font& font8x8, const std::string& text,
                               int pixelSize) {
    return renderOverlayLines(font8x8, {text}, -1, pixelSize);
}

OverlayImage renderOverlayLines(const platform::Font& font8x8,
                                const std::vector<std::string>& lines, int highlighted,
                                int pixelSize) {
    const int size = std::max(1, pixelSize);
    std::size_t columns = 0;
    for (const std::string& line : lines) columns = std::max(columns, line.size());
    const int count = static_cast<int>(lines.size());
    OverlayImage image;
    image.width = (static_cast<int>(columns) * 8 + 2 * kMargin) * size;
    // The last line has no gap below it, hence the 2 taken off. "PAUSED" at size 2 is (48 + 8) * 2
    // = 112 wide and (10 - 2 + 8) * 2 = 32 high.
    image.height = (count * kLinePitch - (kLinePitch - 8) + 2 * kMargin) * size;
    image.argb.assign(static_cast<std::size_t>(image.width) * image.height, kBox);
    auto fill = [&](int left, int top, int width, int height, std::uint32_t colour) {
        for (int y = top; y < top + height; ++y)
            std::fill_n(&image.argb[static_cast<std::size_t>(y) * image.width + left], width,
                        colour);
    };
    const int inset = kFrameAt * size;
    fill(inset, inset, image.width - 2 * inset, size, kInk);
    fill(inset, image.height - inset - size, image.width - 2 * inset, size, kInk);
    fill(inset, inset, size, image.height - 2 * inset, kInk);
    fill(image.width - inset - size, inset, size, image.height - 2 * inset, kInk);
    for (int i = 0; i < count; ++i) {
        const int top = (kMargin + i * kLinePitch) * size;
        const bool lit = i == highlighted;
        // The bar goes down before the letters and reaches one font pixel past the text area on
        // every side. Its height equals the line pitch, so the bars of neighbouring lines would
        // just touch.
        if (lit)
            fill((kMargin - 1) * size, top - size, (static_cast<int>(columns) * 8 + 2) * size,
                 10 * size, kInk);
        if (font8x8.height <= 0) continue;
        const std::string& text = lines[static_cast<std::size_t>(i)];
        for (std::size_t c = 0; c < text.size(); ++c)
            for (int y = 0; y < 8; ++y) {
                // Eight rows are picked from whatever height the font has: a 16-row font gives
                // rows 0, 2, 4 and so on to 14. The cast keeps bytes above 127 from becoming
                // negative codes.
                const std::uint8_t bits =
                    font8x8.row(static_cast<unsigned char>(text[c]), y * font8x8.height / 8);
                for (int x = 0; x < 8; ++x)
                    if ((bits & (0x80 >> x)) != 0)
                        fill((kMargin + static_cast<int>(c) * 8 + x) * size, top + y * size, size,
                             size, lit ? kBox : kInk);
            }
    }
    return image;
}

int overlayLineAt(int y, int lineCount, int pixelSize) {
    const int size = std::max(1, pixelSize);
    const int from = y / size - kMargin + 1;  // the highlight bar starts a pixel above
    if (from < 0) return -1;
    const int line = from / kLinePitch;
    return line < lineCount ? line : -1;
}

void composeArea(const std::uint32_t* picture, int width, int height, PixelRect area, bool dim,
                 const std::vector<PlacedOverlay>& overlays, std::uint32_t* out, int outStride) {
    composeArea(picture, width, width, height, area, dim, overlays, out, outStride);
}

void composeInPlace(std::uint32_t* pixels, int stride, int width, int height, PixelRect area,
                    bool dim, const std::vector<PlacedOverlay>& overlays) {
    composeArea(pixels, stride, width, height, area, dim, overlays, pixels, stride);
}

void composeArea(const std::uint32_t* picture, int pictureStride, int width, int height,
                 PixelRect area, bool dim, const std::vector<PlacedOverlay>& overlays,
                 std::uint32_t* out, int outStride) {
    const int first = std::max(area.y, 0), last = std::min(area.y + area.height, height);
    const int columnsFrom = std::max(area.x, 0);
    const int columnsTo = std::min(area.x + area.width, width);
    // The row loops end by themselves when nothing is left, but the dimming below would be given
    // an end before its start.
    if (columnsFrom >= columnsTo) return;
    for (int y = first; y < last; ++y) {
        const std::uint32_t* from =
            picture + static_cast<std::size_t>(y) * pictureStride + columnsFrom;
        std::uint32_t* to = out + static_cast<std::size_t>(y) * outStride + columnsFrom;
        // Dimming comes before the overlays, so they keep their full brightness. In place it
        // halves what is there, and a second run over the same pixels would leave a quarter.
        if (dim)
            std::transform(from, from + (columnsTo - columnsFrom), to, dimmed);
        else if (from != to)
            std::copy_n(from, columnsTo - columnsFrom, to);
    }
    for (const PlacedOverlay& placed : overlays) {
        const OverlayImage& image = *placed.image;
        // Overlays are clipped to the area, so pixels outside it are not blended a second time.
        // Where two overlap, the later one goes on top.
        const int left = std::max(placed.x, columnsFrom);
        const int right = std::min(placed.x + image.width, columnsTo);
        const int top = std::max(placed.y, first);
        const int bottom = std::min(placed.y + image.height, last);
        for (int y = top; y < bottom; ++y) {
            const std::uint32_t* src =
                image.argb.data() + static_cast<std::size_t>(y - placed.y) * image.width;
            std::uint32_t* dst = out + static_cast<std::size_t>(y) * outStride;
            for (int x = left; x < right; ++x) dst[x] = over(dst[x], src[x - placed.x]);
        }
    }
}

}  // namespace vex::hosts
