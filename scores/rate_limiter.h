// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vex::scores {

// Submissions per address: a bucket of `burst` that refills at `perMinute`. Each server process
// counts its own; behind a proxy, the proxy's address is the one counted.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double perMinute, double burst) : perMinute_(perMinute), burst_(burst) {}

    // Takes one submission from the address's bucket; false when it is empty. A rate of 0 lets
    // everything through.
    bool allow(const std::string& address, Clock::time_point now = Clock::now());

  private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    double perMinute_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace vex::scores
