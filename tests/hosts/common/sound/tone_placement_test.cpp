// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/sound/tone_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vex::hosts {
namespace {

constexpr int kRate = 48000;
constexpr std::int64_t kLatency_ns = 15'000'000;
constexpr std::int64_t kOffset_ns = 7'000'000'000;  // wall = game time + this
constexpr double kSample_ns = 1e9 / kRate;

platform::ToneRecord tone(double start_s, double length_s, int frequency_hz) {
    platform::ToneRecord record;
    record.start = record.requested = static_cast<platform::GameTime>(start_s * 1e9 + 0.5);
    record.duration = static_cast<platform::GameTime>(length_s * 1e9 + 0.5);
    record.frequency_hz = frequency_hz;
    return record;
}

// A sound device seen from its callbacks: each buffer is rendered at a wall time of its own,
// and those times need not keep step with the samples.
class Device {
  public:
    Device(int frames, double samplesPerWallSample, double jitter_ns)
        : frames_(frames), pace_(samplesPerWallSample), jitter_(-jitter_ns, jitter_ns) {}

    // Runs callbacks until the wall clock passes `until_ns`; tones reach the device when the
    // wall clock passes their request time (at the latest by the next callback).
    void run(std::vector<platform::ToneRecord> tones, std::int64_t until_ns,
             std::int64_t offset_ns = kOffset_ns) {
        std::size_t next = 0;
        while (wall_ns_ < until_ns) {
            const std::int64_t wall = wall_ns_ + static_cast<std::int64_t>(jitter_(random_));
            while (next < tones.size() && tones[next].requested + offset_ns <= wall)
                placement.add(tones[next++]);
            starts_.push_back({synth.position(), wall});
            placement.place(wall, offset_ns, frames_, synth);
            out.resize(out.size() + frames_);
            synth.render(out.data() + out.size() - frames_, frames_);
            wall_ns_ += static_cast<std::int64_t>(frames_ * kSample_ns / pace_);
        }
    }
    void startAt(std::int64_t wall_ns) { wall_ns_ = wall_ns; }

    // When sample `i` is heard: its buffer's wall time and its place in the buffer.
    double wallOf(std::int64_t i) const {
        const auto& buffer = starts_[i / frames_];
        return buffer.second + (i - buffer.first) * kSample_ns;
    }
    // How long after `wall_ns` the next buffer begins, when no buffer covers that moment.
    double uncoveredAfter(double wall_ns) const {
        double next = 1e300;
        for (const auto& [first, start] : starts_) {
            const double end = start + frames_ * kSample_ns;
            if (start <= wall_ns && wall_ns < end) return 0;
            if (start > wall_ns) next = std::min(next, static_cast<double>(start));
        }
        return next - wall_ns;
    }
    // Samples where sound begins after at least 2 ms of silence.
    std::vector<std::int64_t> onsets() const {
        std::vector<std::int64_t> found;
        int quiet = kRate;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] != 0.0f && quiet >= kRate / 500) found.push_back(i);
            quiet = out[i] == 0.0f ? quiet + 1 : 0;
        }
        return found;
    }

    ToneSynth synth{kRate};
    TonePlacement placement{kRate, kLatency_ns};
    std::vector<float> out;

  private:
    int frames_;
    double pace_;
    std::int64_t wall_ns_ = kOffset_ns;
    std::mt19937 random_{7};
    std::uniform_real_distribution<double> jitter_;
    std::vector<std::pair<std::int64_t, std::int64_t>> starts_;
};

// March ticks at uneven moments, none on a buffer boundary.
std::vector<platform::ToneRecord> ticks() {
    std::vector<platform::ToneRecord> tones;
    for (int k = 0; k < 40; ++k)
        tones.push_back(tone(0.05 + 0.0373 * k + 0.0011 * (k % 7), 0.00275, 150));
    return tones;
}

TEST(TonePlacement, EveryToneIsHeardAtTheSameLatency) {
    struct Case {
        const char* what;
        int frames;
        double pace;  // stream samples per wall-clock sample
        double jitter_ns;
    };
    const Case cases[] = {
        {"steady 256-frame callbacks", 256, 1.0, 0},
        {"a stream clock 5 % fast, as SDL's disk driver's", 256, 1.054, 1e5},
        {"1024 frames, 1 ms of callback jitter", 1024, 1.0, 1e6},
        {"a stream clock 2 % slow", 512, 0.98, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The longer buffers need a longer latency, as the host chooses it.
        const std::int64_t latency = c.frames <= 256 ? kLatency_ns : 2 * kLatency_ns;
        Device device(c.frames, c.pace, c.jitter_ns);
        device.placement = TonePlacement(kRate, latency);
        const std::vector<platform::ToneRecord> tones = ticks();
        device.run(tones, kOffset_ns + 2'000'000'000);
        const std::vector<std::int64_t> onsets = device.onsets();
        ASSERT_EQ(onsets.size(), tones.size());
        int exact = 0;
        for (std::size_t k = 0; k < tones.size(); ++k) {
            const double due = static_cast<double>(tones[k].start + kOffset_ns + latency);
            const double heard = device.wallOf(onsets[k]);
            // A moment that falls between two buffers (the second came late) is heard at
            // the start of the second.
            const double gap = device.uncoveredAfter(due);
            EXPECT_GE(heard - due, -kSample_ns) << "tick " << k;
            EXPECT_LE(heard - due, gap + kSample_ns) << "tick " << k;
            exact += gap == 0;
        }
        EXPECT_GT(exact, 30);
        EXPECT_EQ(device.placement.waiting(), 0u);
    }
}

TEST(TonePlacement, TonesThatFollowEachOtherSoundWithoutAGap) {
    // The fire sweep, by a stream clock that runs fast or slow.
    for (double pace : {1.054, 0.97}) {
        SCOPED_TRACE(pace);
        Device device(256, pace, 2e5);
        std::vector<platform::ToneRecord> tones;
        for (int k = 0; k < 6; ++k) tones.push_back(tone(0.1 + k * 0.011, 0.011, 900 - 35 * k));
        for (auto& t : tones) {  // queued together, each starting where the one before ends
            t.requested = tones[0].requested;
            t.start = tones[0].start + (&t - tones.data()) * tones[0].duration;
        }
        device.run(tones, kOffset_ns + 500'000'000);
        const std::vector<std::int64_t> onsets = device.onsets();
        ASSERT_EQ(onsets.size(), 1u);
        int silent = 0;
        for (std::int64_t i = onsets[0]; i < onsets[0] + static_cast<std::int64_t>(0.06 * kRate);
             ++i)
            silent += device.out[i] == 0.0f;
        EXPECT_LT(silent, 3);
    }
}

TEST(TonePlacement, ATooLateTonePlaysAtOnceAndTheNextKeepTheirTimes) {
    // The first reaches the device only after its moment (the game lagged behind the wall
    // clock: here, its request reaches the device at a later time), the second on time.
    Device device(256, 1.0, 0);
    std::vector<platform::ToneRecord> tones = {tone(0.1, 0.00275, 150), tone(0.3, 0.00275, 40)};
    tones[0].requested = platform::GameTime{200'000'000};
    device.run(tones, kOffset_ns + 1'000'000'000);
    const std::vector<std::int64_t> onsets = device.onsets();
    ASSERT_EQ(onsets.size(), 2u);
    const double late = device.wallOf(onsets[0]) - (tones[0].requested + kOffset_ns);
    EXPECT_GE(late, 0);
    EXPECT_LT(late, 256 * kSample_ns + 1e6);  // by the next buffer
    EXPECT_NEAR(device.wallOf(onsets[1]) - (tones[1].start + kOffset_ns), kLatency_ns, kSample_ns);
}

TEST(TonePlacement, WaitingTonesFollowANewAnchor) {
    // Paused before a tone was due: on resuming, game time stands for a later wall time.
    Device device(256, 1.0, 0);
    std::vector<platform::ToneRecord> tones = {tone(0.5, 0.00275, 150)};
    tones[0].requested = 200'000'000;
    device.run(tones, kOffset_ns + 300'000'000);
    const std::int64_t resumed = kOffset_ns + 2'000'000'000;
    device.startAt(resumed);
    device.run({}, resumed + 1'000'000'000, kOffset_ns + 1'700'000'000);
    const std::vector<std::int64_t> onsets = device.onsets();
    ASSERT_EQ(onsets.size(), 1u);
    EXPECT_NEAR(device.wallOf(onsets[0]) - (tones[0].start + kOffset_ns + 1'700'000'000),
                kLatency_ns, kSample_ns);
}

}  // namespace
}  // namespace vex::hosts
