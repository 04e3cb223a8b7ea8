// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vex::hosts {

// An 8-bit RGB image, rows top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3

    void set(int x, int y, std::uint32_t colour) {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        rgb[i] = static_cast<std::uint8_t>(colour >> 16);
        rgb[i + 1] = static_cast<std::uint8_t>(colour >> 8);
        rgb[i + 2] = static_cast<std::uint8_t>(colour);
    }
};

}  // namespace vex::hosts
