// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/rate_limiter.h"

#include <algorithm>

namespace vex::scores {
namespace {

// Beyond this many addresses the full buckets are dropped: a full bucket is what a new address
// gets anyway, so forgetting it changes nothing.
constexpr std::size_t kMaxRemembered = 100000;

}  // namespace

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
    if (perMinute_ <= 0) return true;
    std::lock_guard lock(mutex_);
    if (buckets_.size() > kMaxRemembered) {
        std::erase_if(buckets_, [&](const auto& item) {
            const double minutes =
                std::chrono::duration<double>(now - item.second.updated).count() / 60.0;
            return item.second.tokens + minutes * perMinute_ >= burst_;
        });
    }
    auto [it, added] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& bucket = it->second;
    if (!added) {
        const double minutes = std::chrono::duration<double>(now - bucket.updated).count() / 60.0;
        bucket.tokens = std::min(burst_, bucket.tokens + minutes * perMinute_);
        bucket.updated = now;
    }
    // Refills add up in steps of a fraction; a hair short of one is one.
    if (bucket.tokens < 1.0 - 1e-9) return false;
    bucket.tokens = std::max(0.0, bucket.tokens - 1.0);
    return true;
}

}  // namespace vex::scores
