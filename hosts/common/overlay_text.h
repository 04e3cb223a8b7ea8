#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font.h"

namespace vex::hosts {

// A short message the window shows over the picture ("PAUSED", the volume), drawn by the host
// itself in the 8x8 font: light text on a dark, slightly see-through box.
struct OverlayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, not premultiplied
};

OverlayImage renderOverlayText(const platform::Font& font8x8, const std::string& text,
                               int pixelSize);

}  // namespace vex::hosts
