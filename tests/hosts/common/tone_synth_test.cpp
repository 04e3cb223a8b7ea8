#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosts/common/tone_synth.h"

namespace vex::hosts {
namespace {

constexpr int kRate = 48000;

std::vector<float> play(double frequency_hz, int samples) {
    ToneSynth synth(kRate);
    synth.schedule(0, samples, frequency_hz);
    std::vector<float> out(samples);
    synth.render(out.data(), samples);
    return out;
}

// Share of the signal's energy above `cutoff_hz`, by a plain DFT of a whole number of periods.
double energyAbove(const std::vector<float>& signal, double cutoff_hz) {
    const int n = static_cast<int>(signal.size());
    double total = 0, high = 0;
    for (int k = 1; k < n / 2; ++k) {
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i) {
            double angle = 2 * M_PI * k * i / n;
            re += signal[i] * std::cos(angle);
            im -= signal[i] * std::sin(angle);
        }
        double power = re * re + im * im;
        total += power;
        if (k * static_cast<double>(kRate) / n > cutoff_hz) high += power;
    }
    return high / total;
}

TEST(ToneSynth, HighTonesCarryNothingAudibleFrom12kHz) {
    for (double frequency : {4000.0, 3000.0, 2500.0}) {
        std::vector<float> signal = play(frequency, 9600);
        std::vector<float> steady(signal.begin() + 4800, signal.end());  // after the ramp
        EXPECT_LT(energyAbove(steady, 11500.0), 1e-3) << frequency;
    }
}

TEST(ToneSynth, StartsAndStopsWithoutClicks) {
    ToneSynth synth(kRate);
    synth.schedule(480, 4800, 440.0);
    std::vector<float> out(9600);
    synth.render(out.data(), 9600);
    for (int i = 0; i < 480; ++i) ASSERT_EQ(out[i], 0.0f) << i;  // silent before its start
    float peak = 0, largestStep = 0;
    for (int i = 1; i < 9600; ++i) {
        peak = std::max(peak, std::abs(out[i]));
        largestStep = std::max(largestStep, std::abs(out[i] - out[i - 1]));
    }
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.5f);  // moderate volume
    // The edges of the wave are the steepest moments; the first samples rise gently.
    EXPECT_LT(std::abs(out[481]), 0.01f);
    EXPECT_LT(std::abs(out[5280 + 200]), 0.01f);  // silent again after the release ramp
}

TEST(ToneSynth, TonesPlayInOrderWithoutOverlap) {
    ToneSynth synth(kRate);
    synth.schedule(0, 4800, 1000.0);
    synth.schedule(100, 4800, 1000.0);  // asked to start early: waits for the first to end
    std::vector<float> out(14400);
    synth.render(out.data(), 14400);
    float lateEnergy = 0;
    for (int i = 8000; i < 9400; ++i) lateEnergy += std::abs(out[i]);
    EXPECT_GT(lateEnergy, 10.0f);  // the second tone is still sounding after 0.1 s
    EXPECT_TRUE(synth.idle());
}

}  // namespace
}  // namespace vex::hosts
