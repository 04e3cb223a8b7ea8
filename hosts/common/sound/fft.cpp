// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/sound/fft.h"

#include <cmath>
#include <utility>

namespace vex::hosts {

void fft(std::vector<std::complex<double>>& x, bool inverse) {
    const std::size_t n = x.size();
    // j is i with its bits reversed, counted up by carrying from the top bit down: for n = 8 it
    // runs 4, 2, 6, 1 as i runs 1 to 4.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Each pair is swapped once; a second swap would undo the first.
        if (i < j) std::swap(x[i], x[j]);
    }
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = sign * 2 * M_PI / static_cast<double>(length);
        for (std::size_t k = 0; k < length / 2; ++k) {
            // Computed afresh from its angle, not by repeated multiplication, so rounding errors
            // do not build up along k.
            const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
            for (std::size_t start = k; start < n; start += length) {
                const std::complex<double> a = x[start];
                const std::complex<double> b = x[start + length / 2] * w;
                x[start] = a + b;
                x[start + length / 2] = a - b;
            }
        }
    }
    if (inverse)
        for (auto& value : x) value /= static_cast<double>(n);
}

}  // namespace vex::hosts
