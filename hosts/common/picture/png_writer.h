// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/picture/rgb_image.h"

namespace vex::hosts {

// A complete PNG file (8-bit RGB, square pixels declared in pHYs).
std::vector<std::uint8_t> encodePng(const RgbImage& image);

// A complete PNG file with transparency (8-bit RGBA, rows top to bottom).
std::vector<std::uint8_t> encodePngRgba(int width, int height,
                                        const std::vector<std::uint8_t>& rgba);

// Writes the PNG; on failure sets `error` to one line and returns false.
bool writePng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace vex::hosts
