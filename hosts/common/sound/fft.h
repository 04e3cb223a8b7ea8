// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <vector>

namespace vex::hosts {

// In place; the size must be a power of two. The inverse is scaled by 1/n.
void fft(std::vector<std::complex<double>>& x, bool inverse = false);

}  // namespace vex::hosts
