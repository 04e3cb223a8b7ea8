// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/pacing/pacing_log.h"

#include <algorithm>

#include "hosts/common/files/host_files.h"

namespace vex::hosts {
namespace {

// Works on its own copy because nth_element reorders it, and the log has to keep its samples in
// order. No samples give 0.
std::int64_t nthOf(std::vector<std::int64_t> values, double fraction) {
    if (values.empty()) return 0;
    // The index is cut down, not rounded: of 4 samples the median is the one at index 1, the lower
    // of the middle two, and of 10 the 99th percentile is at index 8.
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                     values.end());
    return values[index];
}

}  // namespace

std::int64_t PacingLog::median_ns() const {
    return nthOf(samples_, 0.5);
}

std::int64_t PacingLog::p99Magnitude_ns() const {
    std::vector<std::int64_t> sizes(samples_.size());
    // Signs are dropped first, so running 5 ms ahead weighs as much as running 5 ms behind.
    std::transform(samples_.begin(), samples_.end(), sizes.begin(),
                   [](std::int64_t d) { return d < 0 ? -d : d; });
    return nthOf(std::move(sizes), 0.99);
}

bool PacingLog::write(const std::string& path, std::string& error) const {
    std::string text;
    for (std::int64_t d : samples_) text += std::to_string(d) + '\n';
    // Named in the environment, as the command line names its outputs, and written as they are.
    std::string problem;
    if (writeOutputFile(path, text, OutputNamedBy::CommandLine, problem)) return true;
    error = "cannot write the pacing log " + path + ": " + problem;
    return false;
}

}  // namespace vex::hosts
