/*
 * Turns a queue of timed tones into float samples. schedule() appends tones by absolute sample
 * number; render() advances position_ one sample at a time, drops finished tones, ramps the gain
 * and filters the result. Phase, gain and filter state carry over between calls, so a tone
 * continues smoothly across buffers.
 */
#include "hosts/common/tone_synth.h"

#include <algorithm>
#include <cmath>

namespace vex::hosts {

namespace {

constexpr double kVolume = 0.2;
constexpr double kRamp_s = 0.002;
constexpr double kCutoff_hz = 7000.0;

// Removes the step discontinuity's aliasing around a square wave edge.
double polyBlep(double t, double dt) {
    // Just after the edge; at t = 0 this gives -1, which cancels the square's +1 so the edge
    // passes through zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

ToneSynth::ToneSynth(int sampleRate)
    : sampleRate_(sampleRate), gainStep_(1.0 / (kRamp_s * sampleRate)) {
    // Butterworth sections of a 6th-order low-pass.
    const double qs[3] = {0.51763809, 0.70710678, 1.93185165};
    // The cutoff must stay below half the sample rate: at 8000 Hz it is 3600, not 7000.
    const double w = 2.0 * M_PI * std::min(kCutoff_hz, sampleRate * 0.45) / sampleRate;
    for (int i = 0; i < 3; ++i) {
        double alpha = std::sin(w) / (2.0 * qs[i]);
        double cosw = std::cos(w);
        double a0 = 1.0 + alpha;
        Biquad& section = lowPass_[i];
        section.b0 = (1.0 - cosw) / 2.0 / a0;
        section.b1 = (1.0 - cosw) / a0;
        section.b2 = section.b0;
        section.a1 = -2.0 * cosw / a0;
        section.a2 = (1.0 - alpha) / a0;
    }
}

void ToneSynth::schedule(std::int64_t startSample, std::int64_t lengthSamples,
                         double frequency_hz) {
    if (lengthSamples <= 0 || frequency_hz <= 0) return;
    std::int64_t start = std::max(startSample, position_);
    // Keeps the queue ordered: a tone asked for at 100 behind one ending at 150 starts at 150, at
    // full length.
    if (!tones_.empty()) start = std::max(start, tones_.back().end);
    tones_.push_back({start, start + lengthSamples, frequency_hz});
}

void ToneSynth::render(float* out, int count) {
    for (int i = 0; i < count; ++i, ++position_) {
        while (!tones_.empty() && tones_.front().end <= position_) tones_.pop_front();
        bool sounding = !tones_.empty() && tones_.front().start <= position_;
        // Not reset when the tone ends, because the fade-out still needs a pitch.
        if (sounding) frequency_hz_ = tones_.front().frequency_hz;
        // At 48000 Hz a full ramp takes 96 samples.
        gain_ = sounding ? std::min(1.0, gain_ + gainStep_) : std::max(0.0, gain_ - gainStep_);
        double value = 0.0;
        if (gain_ > 0.0 && frequency_hz_ > 0.0) {
            double dt = frequency_hz_ / sampleRate_;
            double half = phase_ + 0.5;
            if (half >= 1.0) half -= 1.0;
            value = (phase_ < 0.5 ? 1.0 : -1.0) + polyBlep(phase_, dt) - polyBlep(half, dt);
            value *= gain_ * kVolume;
            phase_ += dt;
            if (phase_ >= 1.0) phase_ -= 1.0;
        }
        for (Biquad& section : lowPass_) value = section.run(value);
        out[i] = static_cast<float>(value);
    }
}

}  // namespace vex::hosts
