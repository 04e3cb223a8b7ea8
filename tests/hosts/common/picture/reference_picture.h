// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The picture worked out the slow, plain way, one pixel at a time in floating point, to check
// the fast pipeline against.

#include <algorithm>
#include <cmath>

#include "hosts/common/picture/rgb_image.h"
#include "hosts/common/picture/screen_source.h"
#include "platform/host_port.h"

namespace vex::test {

// Turns the machine's screen into an RGB image at its own size, then enlarges it by a whole factor
// and resamples it to the size asked for. referenceScreen gives the source for referenceDisplay,
// which goes on to referenceResample only when the whole factor misses the target size; the
// weights for that are worked out separately for each axis. worstDifference then compares two
// results byte by byte. The functions share no state and hand back new images, so they can be
// called in any order.
inline hosts::RgbImage referenceScreen(const platform::HostPort& machine) {
    const auto palette = machine.displayPalette();
    if (machine.screenMode() != platform::ScreenMode::Text80) {
        hosts::RgbImage image{320, 200, std::vector<std::uint8_t>(320 * 200 * 3)};
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) image.set(x, y, palette[machine.pixelAt(x, y)]);
        return image;
    }
    hosts::RgbImage image{640, 400, std::vector<std::uint8_t>(640 * 400 * 3)};
    const platform::Font& font = machine.textFont();
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const int attribute = machine.textAttribute(row, column);
            for (int y = 0; y < 16; ++y) {
                // Stretches the font to 16 lines: with a height of 8, y 0 and 1 both take glyph
                // row 0, and y 14 and 15 take row 7.
                const int bits = font.row(machine.textChar(row, column), y * font.height / 16);
                // The highest bit is the leftmost pixel. Ink is the attribute's low four bits and
                // background bits 4 to 6, so 0x1E is colour 14 on colour 1; bit 7 is ignored.
                for (int x = 0; x < 8; ++x)
                    image.set(
                        (column - 1) * 8 + x, (row - 1) * 16 + y,
                        palette[(bits & (0x80 >> x)) ? attribute & 0x0F : (attribute >> 4) & 0x07]);
            }
        }
    return image;
}

inline hosts::RgbImage asRgb(const hosts::ScreenPixels& pixels) {
    hosts::RgbImage image{pixels.width, pixels.height,
                          std::vector<std::uint8_t>(pixels.argb.size() * 3)};
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) image.set(x, y, pixels.argb[y * pixels.width + x]);
    return image;
}

// Along one axis: the source pixels and weights that make output pixel i. Larger than the
// source, linear between pixel centres; smaller, the share of each source pixel covered.
inline std::vector<std::pair<int, double>> referenceWeights(int outSize, int inSize, int i) {
    if (outSize >= inSize) {
        // Pixel centres lie at halves, so 0.5 is added before scaling and taken off after. From 2
        // pixels to 4, i = 1 gives 1.5 * 2 / 4 - 0.5 = 0.25: three quarters of pixel 0 and one
        // quarter of pixel 1.
        double position = (i + 0.5) * inSize / outSize - 0.5;
        // The outermost positions can fall outside the source, as i = 0 does above with -0.25;
        // clamped, the edge pixel gets the whole weight.
        position = std::clamp(position, 0.0, static_cast<double>(inSize - 1));
        const int i0 = static_cast<int>(position);
        // On the last source pixel both entries name the same pixel, with weights 1 and 0, so the
        // sum is still 1.
        const int i1 = std::min(i0 + 1, inSize - 1);
        return {{i0, 1 - (position - i0)}, {i1, position - i0}};
    }
    const double scale = static_cast<double>(inSize) / outSize;
    // From 3 pixels to 2 the scale is 1.5: output 0 covers 0 to 1.5, which is 1 / 1.5 of pixel 0
    // and 0.5 / 1.5 of pixel 1.
    const double from = i * scale, to = from + scale;
    std::vector<std::pair<int, double>> weights;
    // The check against inSize keeps a rounding error in the end of the span from reaching past
    // the source.
    for (int j = static_cast<int>(from); j < inSize && j < to; ++j)
        weights.push_back({j, (std::min(to, j + 1.0) - std::max(from, double(j))) / scale});
    return weights;
}

inline hosts::RgbImage referenceResample(const hosts::RgbImage& source, int width, int height) {
    hosts::RgbImage out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        const auto down = referenceWeights(height, source.height, y);
        for (int x = 0; x < width; ++x) {
            const auto across = referenceWeights(width, source.width, x);
            for (int c = 0; c < 3; ++c) {
                // The weights of each axis add up to 1, so the sum stays within 0 to 255 and the
                // rounded value fits a byte.
                double value = 0;
                for (auto [sy, wy] : down)
                    for (auto [sx, wx] : across)
                        value +=
                            wy * wx * source.rgb[(std::size_t(sy) * source.width + sx) * 3 + c];
                out.rgb[(std::size_t(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::lround(value));
            }
        }
    }
    return out;
}

// What a 4:3 monitor shows: the largest whole-number enlargement that fits, then smooth.
inline hosts::RgbImage referenceDisplay(const hosts::RgbImage& source, int width, int height) {
    // For 320x200 in 1280x960 this is min(4, 4) = 4, giving 1280x800, which is then resampled to
    // 960 rows. A target smaller than the source would give 0 and an empty image, hence the lower
    // bound of 1.
    const int factor = std::max(1, std::min(width / source.width, height / source.height));
    hosts::RgbImage sharp{source.width * factor, source.height * factor, {}};
    sharp.rgb.resize(std::size_t(sharp.width) * sharp.height * 3);
    for (int y = 0; y < sharp.height; ++y)
        for (int x = 0; x < sharp.width; ++x)
            std::copy_n(&source.rgb[(std::size_t(y / factor) * source.width + x / factor) * 3], 3,
                        &sharp.rgb[(std::size_t(y) * sharp.width + x) * 3]);
    if (sharp.width == width && sharp.height == height) return sharp;
    return referenceResample(sharp, width, height);
}

inline int worstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // More than two bytes can ever differ by, so images of different sizes cannot pass as close.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

}  // namespace vex::test
