// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build has no zlib: the site's fonts are unpacked when it is built, and PNG
// pictures are written with stored (uncompressed) deflate blocks, which every reader takes.

#include <algorithm>

#include "hosts/common/picture/png_deflate.h"
#include "platform/gunzip.h"

namespace vex::platform {

GunzipOutcome gunzip(const std::vector<std::uint8_t>& /*in*/, std::vector<std::uint8_t>& /*out*/) {
    return GunzipOutcome::Damaged;
}

}  // namespace vex::platform

namespace vex::hosts {

// Bit by bit, without a table: pictures are rare here, and the page stays lighter.
std::uint32_t pngCrc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
}

// Stored blocks and the Adler-32 of the data.
std::vector<std::uint8_t> zlibStream(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        out.push_back(at + length == raw.size() ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + at, raw.begin() + at + length);
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

}  // namespace vex::hosts
