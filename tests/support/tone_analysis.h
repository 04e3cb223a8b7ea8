// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "hosts/common/sound/fft.h"

namespace vex::test {

// Power at bins 0..n/2 of `samples` (n a power of two), rectangular window: a wave with a
// whole number of periods in n puts each of its components into one bin.
inline std::vector<double> powerSpectrum(const std::vector<float>& samples) {
    std::vector<std::complex<double>> x(samples.begin(), samples.end());
    hosts::fft(x);
    std::vector<double> power(x.size() / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(x[k]);
    return power;
}

inline double decibels(double powerRatio) {
    return 10 * std::log10(powerRatio + 1e-300);
}

}  // namespace vex::test
