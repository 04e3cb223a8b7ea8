#include "hosts/common/crt_filter.h"

#include <algorithm>
#include <cmath>

namespace vex::hosts {

namespace {

constexpr double kScanlineDepth = 0.5625;  // how much darker a line's edges are than its middle
constexpr double kMaskDepth = 0.25;        // how much a mask stripe dims the other two colours
constexpr double kGain = 1.25;             // gives back part of the light the two take away

std::uint32_t weighted(std::uint32_t channel, std::uint32_t weight) {
    return std::min<std::uint32_t>(255, (channel * weight + 0x8000) >> 16);
}

}  // namespace

void CrtFilter::configure(const PixelRect& picture, int sourceLines) {
    picture_ = picture;
    sourceLines_ = sourceLines;
    const int height = std::max(0, picture.height);
    const int width = std::max(0, picture.width);
    rows_.assign(static_cast<std::size_t>(height), 256);
    columns_.assign(static_cast<std::size_t>(width) * 3, 256);
    if (height == 0 || sourceLines <= 0) return;
    // Below three output rows a line, a scanline beats against the rows: it fades out.
    const double perLine = static_cast<double>(height) / sourceLines;
    const double depth = kScanlineDepth * std::clamp((perLine - 1.5) / 1.5, 0.0, 1.0);
    for (int i = 0; i < height; ++i) {
        const double line = (i + 0.5) * sourceLines / height;
        const double fromMiddle = std::abs(line - std::floor(line) - 0.5) * 2;
        rows_[i] = static_cast<std::uint32_t>(
            std::lround(256 * kGain * (1 - depth * fromMiddle * fromMiddle)));
    }
    const auto dimmed = static_cast<std::uint32_t>(std::lround(256 * (1 - kMaskDepth)));
    for (int x = 0; x < width; ++x)
        for (int colour = 0; colour < 3; ++colour)
            columns_[static_cast<std::size_t>(x) * 3 + colour] = x % 3 == colour ? 256 : dimmed;
}

bool CrtFilter::configuredFor(const PixelRect& picture, int sourceLines) const {
    return picture.x == picture_.x && picture.y == picture_.y && picture.width == picture_.width &&
           picture.height == picture_.height && sourceLines == sourceLines_;
}

void CrtFilter::apply(std::uint32_t* row, int y) const {
    const int i = y - picture_.y;
    if (i < 0 || i >= picture_.height) return;
    const std::uint32_t line = rows_[i];
    const std::uint32_t* mask = columns_.data();
    std::uint32_t* at = row + picture_.x;
    for (int x = 0; x < picture_.width; ++x, mask += 3) {
        const std::uint32_t pixel = at[x];
        at[x] = (pixel & 0xFF000000) | weighted((pixel >> 16) & 0xFF, line * mask[0]) << 16 |
                weighted((pixel >> 8) & 0xFF, line * mask[1]) << 8 |
                weighted(pixel & 0xFF, line * mask[2]);
    }
}

}  // namespace vex::hosts
