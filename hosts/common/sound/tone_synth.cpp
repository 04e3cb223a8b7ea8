// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/sound/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "hosts/common/sound/fft.h"

namespace vex::hosts {

namespace {

constexpr double kVolume = 0.2;
constexpr double kRamp_s = 0.00025;
// However late the next tone comes, a held one stops after this.
constexpr double kHoldLimit_s = 0.05;
// A tone on time cuts short one before it by no more than this (clock jitter); further, it
// waits.
constexpr double kMaxCut_s = 0.005;
// The step's low-pass: flat to about 19 kHz, more than 70 dB down from 24 kHz at 48 kHz.
constexpr double kCutoff_hz = 21500.0;
constexpr double kKaiserBeta = 7.0;
constexpr int kHalfWidth = 24;  // of the windowed sinc, in samples
constexpr int kPhases = 32;     // points of the step per sample
constexpr int kTransform = 8192;

double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}

// The band-limited step, kPhases points a sample from its edge on: a Kaiser-windowed sinc
// made minimum-phase (through its cepstrum), so that all of it comes after the edge, then
// integrated.
std::vector<double> makeStep(int sampleRate, int length) {
    const double fc = std::min(kCutoff_hz, 0.45 * sampleRate) / sampleRate / kPhases;
    const int taps = 2 * kHalfWidth * kPhases + 1;
    std::vector<std::complex<double>> x(kTransform);
    for (int i = 0; i < taps; ++i) {
        const double t = i - kHalfWidth * kPhases;
        const double sinc = t == 0 ? 1.0 : std::sin(2 * M_PI * fc * t) / (2 * M_PI * fc * t);
        const double r = t / (kHalfWidth * kPhases);
        x[i] = sinc * besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r)));
    }
    fft(x);
    for (auto& v : x) v = std::log(std::max(std::abs(v), 1e-9));
    fft(x, true);
    for (int i = 1; i < kTransform / 2; ++i) x[i] *= 2.0;
    for (int i = kTransform / 2 + 1; i < kTransform; ++i) x[i] = 0.0;
    fft(x);
    for (auto& v : x) v = std::exp(v);
    fft(x, true);
    std::vector<double> step(length * kPhases + 1);
    double sum = 0;
    for (std::size_t i = 0; i < step.size(); ++i) {
        step[i] = sum;
        sum += x[i].real();
    }
    for (double& v : step) v /= sum;
    return step;
}

}  // namespace

ToneSynth::ToneSynth(int sampleRate)
    : sampleRate_(sampleRate),
      gainStep_(1.0 / std::max(1.0, kRamp_s * sampleRate)),
      holdLimit_(static_cast<std::int64_t>(kHoldLimit_s * sampleRate)),
      maxCut_(static_cast<std::int64_t>(kMaxCut_s * sampleRate)),
      step_(makeStep(sampleRate, kStepLength)) {}

void ToneSynth::schedule(std::int64_t start, std::int64_t length, double frequency_hz,
                         bool heldForNext) {
    if (length <= 0 || frequency_hz <= 0) return;
    const bool late = start < position_;
    std::int64_t at = std::max(start, position_);
    if (!tones_.empty()) {
        Tone& last = tones_.back();
        if (at < last.end) {
            // On time, a tone keeps its start; late, it waits its turn.
            if (!late && at > last.start && last.end - at <= maxCut_)
                last.end = at;
            else
                at = last.end;
        } else if (last.held) {
            last.end = at;
        }
    }
    tones_.push_back({at, at + length, frequency_hz, heldForNext});
}

// A step of `height` at stream time `at`: the plain step is in the wave already, this adds
// the difference to a band-limited one in the samples after it.
void ToneSynth::addStep(double at, double height) {
    const std::int64_t first = static_cast<std::int64_t>(std::ceil(at));
    for (std::int64_t j = first; j < first + kStepLength; ++j) {
        const double index = (static_cast<double>(j) - at) * kPhases;
        const int i = std::min(static_cast<int>(index), static_cast<int>(step_.size()) - 2);
        const double f = index - i;
        const double smooth = step_[i] + f * (step_[i + 1] - step_[i]);
        pending_[j & (kRing - 1)] += height * (smooth - 1.0);
    }
}

void ToneSynth::render(float* out, int count) {
    // Silence until the next tone (most buffers of a game): zeros, as the loop below would
    // give, at a fraction of its cost.
    int n = 0;
    if (gain_ == 0.0 && (tones_.empty() || tones_.front().start > position_)) {
        const std::int64_t until = tones_.empty() ? count : tones_.front().start - position_;
        n = static_cast<int>(std::min<std::int64_t>(count, until));
        std::fill(out, out + n, 0.0f);
        for (int k = 0; k < std::min(n, kRing); ++k) pending_[(position_ + k) & (kRing - 1)] = 0.0;
        position_ += n;
    }
    for (; n < count; ++n, ++position_) {
        const std::int64_t p = position_;
        while (!tones_.empty() && tones_.front().end <= p) {
            const Tone& front = tones_.front();
            if (front.held && tones_.size() == 1 && p < front.end + holdLimit_) break;
            tones_.pop_front();
        }
        const bool sounding = !tones_.empty() && tones_.front().start <= p;
        if (sounding) {
            if (!sounding_ && gain_ == 0.0) phase_ = 0.0;
            frequency_hz_ = tones_.front().frequency_hz;
        }
        sounding_ = sounding;
        gain_ = sounding ? std::min(1.0, gain_ + gainStep_) : std::max(0.0, gain_ - gainStep_);

        const int slot = static_cast<int>(p & (kRing - 1));
        double value = 0.0;
        if (gain_ > 0.0) {
            const double shaped = 0.5 * (1.0 - std::cos(M_PI * gain_));
            value = kVolume * shaped * ((phase_ < 0.5 ? 1.0 : -1.0) + pending_[slot]);
            const double dt = frequency_hz_ / sampleRate_;
            const double next = phase_ + dt;
            if (phase_ < 0.5 && next >= 0.5) addStep(p + (0.5 - phase_) / dt, -2.0);
            if (next >= 1.0) addStep(p + (1.0 - phase_) / dt, 2.0);
            phase_ = next >= 1.0 ? next - 1.0 : next;
        }
        pending_[slot] = 0.0;
        out[n] = static_cast<float>(value);
    }
}

}  // namespace vex::hosts
