// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/pacing/pacing_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vex::hosts {
namespace {

std::int64_t nthOf(std::vector<std::int64_t> values, double fraction) {
    if (values.empty()) return 0;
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
    std::transform(samples_.begin(), samples_.end(), sizes.begin(),
                   [](std::int64_t d) { return d < 0 ? -d : d; });
    return nthOf(std::move(sizes), 0.99);
}

bool PacingLog::write(const std::string& path, std::string& error) const {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        error = "cannot write the pacing log " + path + ": " + std::strerror(errno);
        return false;
    }
    for (std::int64_t d : samples_) std::fprintf(out, "%lld\n", static_cast<long long>(d));
    const bool ok = std::fclose(out) == 0;
    if (!ok) error = "cannot write the pacing log " + path;
    return ok;
}

}  // namespace vex::hosts
