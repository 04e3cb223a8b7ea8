// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace vex::platform {

// 0xRRGGBB of the sixteen EGA/CGA colours.
const std::array<std::uint32_t, 16>& egaColours();

// The VGA's default 256-colour palette.
const std::array<std::uint32_t, 256>& vgaDefaultPalette();

}  // namespace vex::platform
