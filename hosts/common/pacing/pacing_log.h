// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vex::hosts {

// Game time minus wall time, sampled at the window host's syncs during play, for measuring
// how closely the game keeps to the wall clock.
class PacingLog {
  public:
    void add(std::int64_t drift_ns) { samples_.push_back(drift_ns); }
    const std::vector<std::int64_t>& samples() const { return samples_; }

    // The signed median and the 99th percentile of the size of the drift.
    std::int64_t median_ns() const;
    std::int64_t p99Magnitude_ns() const;

    // One sample a line, in nanoseconds. False (and `error` set) when the file can't be written.
    bool write(const std::string& path, std::string& error) const;

  private:
    std::vector<std::int64_t> samples_;
};

}  // namespace vex::hosts
