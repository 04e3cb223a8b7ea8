// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace vex::hosts {

// The PC speaker as a mono sample stream: one square wave at a time, its edges band-limited
// steps (minimum-phase BLEPs, so nothing sounds before an edge) that keep a square's level in
// every harmonic below about 19 kHz and fold nothing back from above the Nyquist frequency.
// A tone that follows silence starts at the top of its wave and fades in and out over a
// quarter of a millisecond, short enough that a tick still clicks. Tones play in the order
// scheduled, never overlapping.
class ToneSynth {
  public:
    explicit ToneSynth(int sampleRate);

    // A tone heard from stream sample `start` (see position()) for `length` samples. A tone
    // asked for in time starts exactly there, cutting short the one before if that is still
    // sounding (by a few milliseconds at most); one asked for too late starts as soon as it
    // can, after the one before. `heldForNext` keeps the tone sounding past its end until the
    // next tone starts (a little way at most), so tones that follow each other in game time
    // follow each other in the stream without a gap.
    void schedule(std::int64_t start, std::int64_t length, double frequency_hz,
                  bool heldForNext = false);
    void render(float* out, int count);
    // The stream sample that the next render() begins with.
    std::int64_t position() const { return position_; }
    bool idle() const { return tones_.empty() && gain_ == 0.0; }

  private:
    static constexpr int kStepLength = 48;  // samples a band-limited step takes to settle
    static constexpr int kRing = 64;        // more than a step's length, a power of two

    struct Tone {
        std::int64_t start;
        std::int64_t end;
        double frequency_hz;
        bool held;
    };
    void addStep(double at, double height);

    int sampleRate_;
    std::int64_t position_ = 0;
    std::deque<Tone> tones_;
    double phase_ = 0.0;
    double frequency_hz_ = 0.0;
    double gain_ = 0.0;
    double gainStep_;
    std::int64_t holdLimit_;
    std::int64_t maxCut_;
    bool sounding_ = false;
    // What the steps already taken add to the coming samples.
    std::array<double, kRing> pending_{};
    std::vector<double> step_;
};

}  // namespace vex::hosts
