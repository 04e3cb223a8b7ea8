// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace vex::hosts {

// The look of a CRT monitor, in the output's own pixels: each source line a scanline,
// brightest at its middle, and a soft three-colour shadow mask across. Both are weights the
// scaler folds into its own: the mask into each source row as it is scaled across, the
// scanlines into the weights of each output row, so the look costs no pass of its own.

// The light of each of `pictureHeight` output rows showing `sourceLines` lines, in 256ths
// (at most 256).
std::vector<std::uint32_t> crtScanlines(int pictureHeight, int sourceLines);

// The shadow mask over columns [from, to) of one row of the picture, counted from its left
// edge: red, green and blue stripes, each column letting its own colour through brighter and
// the other two dimmer.
void crtMask(std::uint32_t* row, int from, int to);

}  // namespace vex::hosts
