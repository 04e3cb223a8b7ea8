// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/sound/tone_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vex::hosts {
namespace {

platform::ToneRecord numbered(int n) {
    platform::ToneRecord tone;
    tone.start = tone.requested = n;
    tone.duration = 2 * static_cast<platform::GameTime>(n);
    tone.frequency_hz = n;
    return tone;
}

std::vector<int> drained(ToneQueue& queue) {
    std::vector<int> out;
    queue.drain([&](const platform::ToneRecord& tone) { out.push_back(tone.frequency_hz); });
    return out;
}

// Filled to the brim, emptied in part and filled again, round the ring several times: every
// tone comes out once, in order, and a full queue turns the next one away without losing any.
TEST(ToneQueue, KeepsOrderRoundTheRingAndRefusesWhenFull) {
    ToneQueue queue;
    int next = 0, expected = 0;
    for (int round = 0; round < 3; ++round) {
        while (queue.push(numbered(next))) ++next;
        EXPECT_EQ(next - expected, static_cast<int>(ToneQueue::kCapacity)) << "round " << round;
        const std::vector<int> out = drained(queue);
        ASSERT_EQ(out.size(), ToneQueue::kCapacity);
        for (int value : out) EXPECT_EQ(value, expected++);
        // Part of the ring again, so that the next round starts mid-way.
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(queue.push(numbered(next++)));
        for (int value : drained(queue)) EXPECT_EQ(value, expected++);
    }
    EXPECT_EQ(expected, next);
    EXPECT_TRUE(drained(queue).empty());
}

// The game and the callback at once: whatever the interleaving, the callback sees each tone
// whole, once and in order.
TEST(ToneQueue, HandsEveryToneOverWholeBetweenTwoThreads) {
    ToneQueue queue;
    constexpr int kTones = 200000;
    std::atomic<bool> done{false};
    std::thread game([&] {
        for (int n = 0; n < kTones;)
            if (queue.push(numbered(n))) ++n;
        done.store(true);
    });
    int expected = 0;
    bool whole = true;
    for (;;) {
        const bool last = done.load();
        const int taken = queue.drain([&](const platform::ToneRecord& tone) {
            whole = whole && tone.frequency_hz == expected && tone.start == expected &&
                    tone.duration == 2 * static_cast<platform::GameTime>(expected);
            ++expected;
        });
        if (last && taken == 0) break;  // nothing more can come
    }
    game.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(expected, kTones);
}

}  // namespace
}  // namespace vex::hosts
