// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/picture/pixel_rect.h"
#include "platform/font.h"

namespace vex::hosts {

// A short message the window shows over the picture ("PAUSED", the volume), drawn by the host
// itself in the 8x8 font: light text in a framed box that hides what is under it, so no line
// of the picture seems to run into the letters.
struct OverlayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, not premultiplied
};

OverlayImage renderOverlayText(const platform::Font& font8x8, const std::string& text,
                               int pixelSize);
// Several lines in one box, line `highlighted` (-1 for none) in dark letters on a light bar.
OverlayImage renderOverlayLines(const platform::Font& font8x8,
                                const std::vector<std::string>& lines, int highlighted,
                                int pixelSize);
// The line of such a box at `y` pixels from its top; -1 between or outside the lines.
int overlayLineAt(int y, int lineCount, int pixelSize);

struct PlacedOverlay {
    const OverlayImage* image;
    int x, y;
};

// The `area` of the window's picture as shown: `picture` (width x height, 0xAARRGGBB), at
// half brightness when `dim` (the game is paused), the overlays drawn over it, into `out`,
// whose rows are `outStride` pixels apart. Overlays and the area may lie partly outside.
void composeArea(const std::uint32_t* picture, int width, int height, PixelRect area, bool dim,
                 const std::vector<PlacedOverlay>& overlays, std::uint32_t* out, int outStride);
// The same with the picture's rows `pictureStride` pixels apart.
void composeArea(const std::uint32_t* picture, int pictureStride, int width, int height,
                 PixelRect area, bool dim, const std::vector<PlacedOverlay>& overlays,
                 std::uint32_t* out, int outStride);
// The same over a picture drawn where it is shown (`pixels`): the area must be freshly drawn,
// as it is dimmed and drawn over where it lies.
void composeInPlace(std::uint32_t* pixels, int stride, int width, int height, PixelRect area,
                    bool dim, const std::vector<PlacedOverlay>& overlays);

}  // namespace vex::hosts
