// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vex::hosts {

// What a PNG file needs from zlib. The desktop builds take zlib's (png_deflate_zlib.cpp); the
// browser build, which has no zlib, brings its own.

// The CRC-32 that closes each chunk.
std::uint32_t pngCrc32(const std::uint8_t* data, std::size_t size);

// `raw` as a zlib stream, for the IDAT chunk.
std::vector<std::uint8_t> zlibStream(const std::vector<std::uint8_t>& raw);

}  // namespace vex::hosts
