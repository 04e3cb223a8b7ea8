// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace vex::platform {

enum class GunzipOutcome {
    Unpacked,
    Damaged,   // or this build unpacks no gzip (the browser's, whose fonts come unpacked)
    TooLarge,  // more than 16 MiB unpacked: a font is small, so it is none
};

// Unpacks gzip data into `out`.
GunzipOutcome gunzip(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out);

}  // namespace vex::platform
