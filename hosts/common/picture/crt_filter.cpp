// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/picture/crt_filter.h"

#include <algorithm>
#include <cmath>

namespace vex::hosts {

namespace {

constexpr double kScanlineDepth = 0.5625;  // how much darker a line's edges are than its middle
// A stripe's own colour is raised by the first, the other two kept at the second: on the
// whole about as bright as without the mask, until the own colour saturates.
constexpr std::uint32_t kOwnColour = 320;    // 1.25, in 256ths
constexpr std::uint32_t kOtherColour = 240;  // 0.9375

std::uint32_t weighted(std::uint32_t channel, std::uint32_t weight) {
    return std::min<std::uint32_t>(255, (channel * weight + 0x80) >> 8);
}

}  // namespace

std::vector<std::uint32_t> crtScanlines(int pictureHeight, int sourceLines) {
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(std::max(0, pictureHeight)), 256);
    if (pictureHeight <= 0 || sourceLines <= 0) return rows;
    // Below three output rows a line, a scanline beats against the rows: it fades out.
    const double perLine = static_cast<double>(pictureHeight) / sourceLines;
    const double depth = kScanlineDepth * std::clamp((perLine - 1.5) / 1.5, 0.0, 1.0);
    for (int i = 0; i < pictureHeight; ++i) {
        const double line = (i + 0.5) * sourceLines / pictureHeight;
        const double fromMiddle = std::abs(line - std::floor(line) - 0.5) * 2;
        rows[i] =
            static_cast<std::uint32_t>(std::lround(256 * (1 - depth * fromMiddle * fromMiddle)));
    }
    return rows;
}

void crtMask(std::uint32_t* row, int from, int to) {
    for (int x = from, stripe = from % 3; x < to; ++x, stripe = stripe == 2 ? 0 : stripe + 1) {
        const std::uint32_t pixel = row[x];
        const std::uint32_t r =
            weighted((pixel >> 16) & 0xFF, stripe == 0 ? kOwnColour : kOtherColour);
        const std::uint32_t g =
            weighted((pixel >> 8) & 0xFF, stripe == 1 ? kOwnColour : kOtherColour);
        const std::uint32_t b = weighted(pixel & 0xFF, stripe == 2 ? kOwnColour : kOtherColour);
        row[x] = (pixel & 0xFF000000) | r << 16 | g << 8 | b;
    }
}

}  // namespace vex::hosts
