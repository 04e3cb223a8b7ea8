#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/screen_image.h"

namespace vex::hosts {

// A complete PNG file (8-bit RGB, square pixels declared in pHYs).
std::vector<std::uint8_t> encodePng(const RgbImage& image);

// Writes the PNG; on failure sets `error` to one line and returns false.
bool writePng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace vex::hosts
