// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace vex::platform {

// Unpacks gzip data (at most 16 MiB of it: a font is small). False when the data is damaged,
// or when this build unpacks no gzip (the browser build, whose fonts come unpacked).
bool gunzip(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out);

}  // namespace vex::platform
