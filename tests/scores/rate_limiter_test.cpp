// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/rate_limiter.h"

#include <gtest/gtest.h>

namespace vex::scores {
namespace {

using std::chrono::seconds;

TEST(RateLimiterTest, ABurstThenTheRateForEachAddressApart) {
    RateLimiter limiter(6, 3);  // one every 10 s, three at once
    const auto start = RateLimiter::Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1", start)) << i;
    EXPECT_FALSE(limiter.allow("10.0.0.1", start));
    // Another address has a bucket of its own.
    EXPECT_TRUE(limiter.allow("10.0.0.2", start));
    EXPECT_FALSE(limiter.allow("10.0.0.1", start + seconds(9)));
    EXPECT_TRUE(limiter.allow("10.0.0.1", start + seconds(10)));
    EXPECT_FALSE(limiter.allow("10.0.0.1", start + seconds(11)));
    // A long quiet spell refills no more than the burst.
    const auto later = start + seconds(3600);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1", later)) << i;
    EXPECT_FALSE(limiter.allow("10.0.0.1", later));
}

TEST(RateLimiterTest, ARateOfZeroLetsEverythingThrough) {
    RateLimiter limiter(0, 1);
    const auto now = RateLimiter::Clock::now();
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1", now));
}

}  // namespace
}  // namespace vex::scores
