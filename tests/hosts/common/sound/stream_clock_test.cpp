// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/sound/stream_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace vex::hosts {
namespace {

constexpr int kRate = 48000;
constexpr std::int64_t kBuffer = 256;                                 // samples a request
constexpr std::int64_t kBuffer_ns = kBuffer * 1'000'000'000 / kRate;  // 5.333 ms
constexpr std::int64_t kMs = 1'000'000;

// A device that takes a buffer every kBuffer_ns from `start`, asked for each buffer `late`
// after it took the one before, and the wall time the clock gives each buffer.
struct Request {
    std::int64_t late_ns;
    std::int64_t expected_ns;  // its buffer heard from, as the clock should say, less start
};

std::int64_t timeOfBuffer(std::int64_t buffer) {
    return buffer * kBuffer * 1'000'000'000 / kRate;
}

void expectHeard(StreamClock& clock, std::int64_t start, std::int64_t firstBuffer,
                 const std::vector<Request>& requests) {
    for (std::size_t k = 0; k < requests.size(); ++k) {
        const std::int64_t buffer = firstBuffer + static_cast<std::int64_t>(k);
        const std::int64_t due = start + timeOfBuffer(buffer);
        EXPECT_EQ(clock.heardAt(due + requests[k].late_ns, buffer * kBuffer),
                  start + requests[k].expected_ns + timeOfBuffer(buffer))
            << "request " << k;
    }
}

TEST(StreamClock, ALateRequestIsHeardOnTheBeatOfTheEarliestBeforeIt) {
    StreamClock clock(kRate, 500 * kMs);
    // The first is all there is to go by; from the first on time, lateness no longer counts.
    expectHeard(clock, 0, 0,
                {{3 * kMs, 3 * kMs}, {0, 0}, {2 * kMs, 0}, {4 * kMs, 0}, {1 * kMs, 0}});
}

TEST(StreamClock, ADeviceDriftingLaterIsFollowedOnceTheWindowHasPassed) {
    const std::int64_t window = 20 * kBuffer_ns;
    StreamClock clock(kRate, window);
    std::vector<Request> requests;
    // On time, then every request 1 ms later for good (the device's clock slower): the old
    // beat holds while one of its requests is in the window, then the new one.
    for (int k = 0; k < 5; ++k) requests.push_back({0, 0});
    for (int k = 5; k < 40; ++k) {
        const bool lastOnTimeGone = timeOfBuffer(k - 4) + kMs > window;  // in wall time
        requests.push_back({kMs, lastOnTimeGone ? kMs : 0});
    }
    expectHeard(clock, 7 * kMs, 0, requests);
}

TEST(StreamClock, ARestartForgetsTheBeatBeforeIt) {
    StreamClock clock(kRate, 500 * kMs);
    expectHeard(clock, 0, 0, {{0, 0}, {0, 0}});
    // Paused for 40 ms, or the device ran dry: the same samples come 40 ms later.
    clock.restart();
    expectHeard(clock, 40 * kMs, 2, {{2 * kMs, 2 * kMs}, {0, 0}, {3 * kMs, 0}});
}

}  // namespace
}  // namespace vex::hosts
