// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex::hosts {

// A rectangle in pixels, empty once either side is zero or negative.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace vex::hosts
