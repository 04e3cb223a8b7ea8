#pragma once

#include <array>
#include <cstdint>
#include <deque>

namespace vex::hosts {

// The PC speaker as a mono sample stream: one square wave at a time, band-limited
// (PolyBLEP edges, then a 6th-order low-pass) so high tones don't alias, with short gain
// ramps so starts and stops don't click. Tones play in the order scheduled, never overlapping.
class ToneSynth {
  public:
    explicit ToneSynth(int sampleRate);

    // A tone from `startSample` (of the stream, see position()) for `lengthSamples`.
    void schedule(std::int64_t startSample, std::int64_t lengthSamples, double frequency_hz);
    void render(float* out, int count);
    std::int64_t position() const { return position_; }
    bool idle() const { return tones_.empty() && gain_ == 0.0; }

  private:
    struct Tone {
        std::int64_t start;
        std::int64_t end;
        double frequency_hz;
    };
    struct Biquad {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double run(double x) {
            double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    int sampleRate_;
    std::int64_t position_ = 0;
    std::deque<Tone> tones_;
    double phase_ = 0.0;
    double frequency_hz_ = 0.0;
    double gain_ = 0.0;
    double gainStep_;
    std::array<Biquad, 3> lowPass_;
};

}  // namespace vex::hosts
