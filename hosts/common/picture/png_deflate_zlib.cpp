// SPDX-License-Identifier: GPL-3.0-or-later
#include <zlib.h>

#include "hosts/common/picture/png_deflate.h"

namespace vex::hosts {

// Hands the checksum and the compression of PNG data to zlib, one call for each complete buffer.
std::uint32_t pngCrc32(const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

std::vector<std::uint8_t> zlibStream(const std::vector<std::uint8_t>& raw) {
    // Room for the worst case; compress2 puts the size really used in packedSize, and the resize
    // drops the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6);
    packed.resize(packedSize);
    return packed;
}

}  // namespace vex::hosts
