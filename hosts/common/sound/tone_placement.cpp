// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/sound/tone_placement.h"

#include <algorithm>

namespace vex::hosts {

namespace {

// Samples in `ns` nanoseconds, to the nearest; far beyond any buffer is clamped, so a wild
// offset cannot overflow.
std::int64_t samplesIn(std::int64_t ns, int sampleRate) {
    constexpr std::int64_t kFar_ns = 1'000'000'000'000;
    // The clamp, 1000 seconds either way, keeps the product within 64 bits: at 48000 Hz it reaches
    // 4.8e16.
    const std::int64_t scaled = std::clamp(ns, -kFar_ns, kFar_ns) * sampleRate;
    const std::int64_t half = 500'000'000;
    // Integer division truncates towards zero, so a negative value is rounded by its magnitude,
    // mirroring the positive side.
    return scaled >= 0 ? (scaled + half) / 1'000'000'000 : -((-scaled + half) / 1'000'000'000);
}

}  // namespace

TonePlacement::TonePlacement(int sampleRate, std::int64_t latency_ns)
    : sampleRate_(sampleRate), latency_ns_(latency_ns) {}

void TonePlacement::add(const platform::ToneRecord& tone) {
    if (tone.duration > 0 && tone.frequency_hz > 0) waiting_.push_back(tone);
}

void TonePlacement::place(std::int64_t wall_ns, std::int64_t wallOffset_ns, int frames,
                          ToneSynth& synth) {
    const std::int64_t horizon = synth.position() + frames;
    while (!waiting_.empty()) {
        const platform::ToneRecord& tone = waiting_.front();
        const std::int64_t heard_ns = tone.start + wallOffset_ns + latency_ns_;
        // This falls before synth.position() for a tone already due; schedule() then starts it as
        // soon as it can.
        const std::int64_t at = synth.position() + samplesIn(heard_ns - wall_ns, sampleRate_);
        // A tone starting right at the horizon belongs to the next buffer, and those behind it
        // wait too.
        if (at >= horizon) break;
        // Joined only when the next tone is already waiting and starts exactly where this one
        // ends.
        const bool joined = waiting_.size() > 1 && waiting_[1].start == tone.start + tone.duration;
        synth.schedule(at, samplesIn(tone.duration, sampleRate_), tone.frequency_hz, joined);
        waiting_.pop_front();
    }
}

}  // namespace vex::hosts
