// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sound_feed.h"

#include <gtest/gtest.h>

#include <vector>

namespace vex::hosts {
namespace {

constexpr int kFrames = 256;
constexpr std::int64_t kBuffer_ns = std::int64_t{kFrames} * 1'000'000'000 / SoundFeed::kRate;

platform::ToneRecord tone(std::int64_t start_ns, std::int64_t length_ns) {
    platform::ToneRecord record;
    record.start = record.requested = start_ns;
    record.duration = length_ns;
    record.frequency_hz = 440;
    return record;
}

// A device that asks for one buffer after another, on the wall clock's beat (wall = game time
// here), and counts how often the game thread had to wake it.
class RestingDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        feed_.start(SoundFeed::latencyFor(kBuffer_ns));
        feed_.setWallOffset(0);
        feed_.setWaker([this] { ++wakes_; });
    }
    // One buffer; true when it was all silence.
    bool buffer() {
        const bool silent = feed_.fill(samples_.data(), kFrames, wall_ns_);
        wall_ns_ += kBuffer_ns;
        return silent;
    }

    SoundFeed feed_;
    std::vector<float> samples_ = std::vector<float>(kFrames);
    std::int64_t wall_ns_ = 1'000'000'000;
    int wakes_ = 0;
};

TEST_F(RestingDevice, RestsOnlyWhileNothingSoundsOrWaitsAndTheNextToneWakesIt) {
    EXPECT_TRUE(buffer());
    ASSERT_TRUE(feed_.mayRest());

    // A tone a while ahead: one wake for it, however many tones follow before the next rest.
    const std::int64_t start = wall_ns_ + 20'000'000;
    feed_.queueTone(tone(start, 30'000'000));
    feed_.queueTone(tone(start + 30'000'000, 10'000'000));
    EXPECT_EQ(wakes_, 1);

    // Waiting to be placed, then sounding, the device must not rest.
    bool heard = false;
    while (wall_ns_ < start + 40'000'000) {
        heard |= !buffer();
        EXPECT_FALSE(feed_.mayRest()) << "at " << wall_ns_ - start << " ns from the tone";
    }
    EXPECT_TRUE(heard);
    // Over, it rests again, and only then does a tone wake it again.
    while (!buffer()) {
    }
    EXPECT_TRUE(feed_.mayRest());
    EXPECT_EQ(wakes_, 1);
    feed_.queueTone(tone(wall_ns_ + 20'000'000, 10'000'000));
    EXPECT_EQ(wakes_, 2);
}

// A tone queued after the last buffer but before the device looks whether it may rest: the
// device stays awake for it, and the game thread, which found it awake, did not wake it.
TEST_F(RestingDevice, AToneQueuedJustBeforeTheRestKeepsTheDeviceAwake) {
    EXPECT_TRUE(buffer());
    feed_.queueTone(tone(wall_ns_ + 20'000'000, 10'000'000));
    EXPECT_FALSE(feed_.mayRest());
    EXPECT_EQ(wakes_, 0);
    EXPECT_TRUE(buffer());  // taken in, not yet due
    EXPECT_FALSE(feed_.mayRest());
}

}  // namespace
}  // namespace vex::hosts
