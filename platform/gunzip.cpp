// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gunzip.h"

#include <zlib.h>

namespace vex::platform {

// Inflates gzip data through a 16 KiB buffer, appending to `out` until the stream ends, an error
// stops it or the output passes 16 MiB; what was unpacked before a failure stays in `out`.
GunzipOutcome gunzip(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return GunzipOutcome::Damaged;
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    std::uint8_t buffer[16384];
    int status = Z_OK;
    bool tooLarge = false;
    while (status == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        // Refuse runaway data rather than eat memory.
        if (out.size() > (16u << 20)) {
            tooLarge = true;
            break;
        }
    }
    inflateEnd(&stream);
    if (tooLarge) return GunzipOutcome::TooLarge;
    // Input that stops early ends the loop with Z_BUF_ERROR, so a truncated file counts as
    // Damaged.
    return status == Z_STREAM_END ? GunzipOutcome::Unpacked : GunzipOutcome::Damaged;
}

}  // namespace vex::platform
