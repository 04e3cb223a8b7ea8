// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/sound/tone_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/tone_analysis.h"

namespace vex::hosts {
namespace {

using test::decibels;
using test::powerSpectrum;

constexpr int kRate = 48000;
constexpr int kSpan = 32768;  // samples of one spectrum
constexpr int kSettle = 1000;

std::vector<float> play(double frequency_hz, int samples) {
    ToneSynth synth(kRate);
    synth.schedule(0, samples, frequency_hz);
    std::vector<float> out(samples);
    synth.render(out.data(), samples);
    return out;
}

// The spectrum of a steady tone whose frequency is `bin` bins of a kSpan-sample spectrum.
std::vector<double> steadySpectrum(int bin) {
    const std::vector<float> out = play(static_cast<double>(bin) * kRate / kSpan, kSettle + kSpan);
    return powerSpectrum(std::vector<float>(out.begin() + kSettle, out.end()));
}

TEST(ToneSynth, KeepsTheSquaresHarmonicsUpToNearNyquist) {
    // 3000 Hz is bin 2048; 440.4 Hz, bin 301, has harmonics all the way up.
    for (int bin : {2048, 301}) {
        const std::vector<double> power = steadySpectrum(bin);
        const double f0 = static_cast<double>(bin) * kRate / kSpan;
        SCOPED_TRACE(f0);
        for (int k = 2; k * f0 < 18500.0; ++k) {
            const double level = decibels(power[k * bin] / power[bin]);
            if (k % 2 == 0)
                EXPECT_LT(level, -60.0) << "harmonic " << k;
            else
                EXPECT_NEAR(level, 20 * std::log10(1.0 / k), 0.5) << "harmonic " << k;
        }
        if (bin == 2048)
            std::printf("3rd harmonic of 3000 Hz: %.2f dB (a square: -9.54 dB)\n",
                        decibels(power[3 * bin] / power[bin]));
    }
}

TEST(ToneSynth, NothingFoldsBackFromAboveNyquist) {
    // Odd bins, so no folded harmonic lands on a true one: 4000.5, 2960.4, 1999.5, 39.6 Hz.
    for (int bin : {2731, 2021, 1365, 27}) {
        const std::vector<double> power = steadySpectrum(bin);
        SCOPED_TRACE(static_cast<double>(bin) * kRate / kSpan);
        double worst = 0;
        int worstBin = 0;
        for (int k = 1; k < kSpan / 2; ++k) {
            if (k % bin == 0) continue;
            if (power[k] > worst) worst = power[k], worstBin = k;
        }
        const double level = decibels(worst / power[bin]);
        std::printf("%.1f Hz: strongest alias %.1f dB at %.0f Hz\n",
                    static_cast<double>(bin) * kRate / kSpan, level,
                    static_cast<double>(worstBin) * kRate / kSpan);
        EXPECT_LT(level, -40.0) << "at " << worstBin * kRate / kSpan << " Hz";
    }
}

// The ship's warble is made of 1.92-ms tones: each must sound as loud as a long one.
TEST(ToneSynth, ShortTonesAsLoudAsLongOnes) {
    const int shortLength = static_cast<int>(0.035 * 65536.0 / 1193182.0 * kRate);
    for (double frequency : {1000.0, 2000.0, 3000.0, 150.0}) {
        SCOPED_TRACE(frequency);
        const std::vector<float> longTone = play(frequency, kRate / 2);
        double longPower = 0;
        for (int i = kRate / 4; i < kRate / 2; ++i) longPower += longTone[i] * longTone[i];
        longPower /= kRate / 4;

        ToneSynth synth(kRate);
        synth.schedule(0, shortLength, frequency);
        std::vector<float> out(shortLength * 4);
        synth.render(out.data(), static_cast<int>(out.size()));
        double energy = 0;
        for (float v : out) energy += v * v;
        // (A tick is shorter than half a 150 Hz wave: the top of the wave alone.)
        EXPECT_NEAR(decibels(energy / shortLength / longPower), 0.0, 1.0);
    }
}

TEST(ToneSynth, StartsOnItsSampleAndFadesWithinAQuarterMillisecond) {
    ToneSynth synth(kRate);
    synth.schedule(480, 4800, 440.0);
    std::vector<float> out(9600);
    synth.render(out.data(), 9600);
    for (int i = 0; i < 480; ++i) ASSERT_EQ(out[i], 0.0f) << i;  // silent before its start
    EXPECT_NE(out[480], 0.0f);
    float peak = 0;
    for (int i = 0; i < 9600; ++i) peak = std::max(peak, std::abs(out[i]));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.5f);  // moderate volume
    // The fade-in is gentle but short: the square's full height (0.2) 12 samples (0.25 ms) in.
    EXPECT_LT(std::abs(out[481]), 0.02f);
    EXPECT_GT(std::abs(out[480 + 12]), 0.19f);
    for (int i = 5280 + 13; i < 9600; ++i) ASSERT_EQ(out[i], 0.0f) << i;  // faded out
}

TEST(ToneSynth, LateTonesWaitTheirTurnOnTimeOnesKeepTheirStart) {
    struct Case {
        const char* what;
        std::int64_t secondStart;
        std::int64_t firstEndHeard;  // where the first tone's 1000 Hz stops
        std::int64_t secondStartHeard;
    };
    const Case cases[] = {
        // Asked for long before the first ends: waits for it.
        {"far overlap", 580, 5280, 5280},
        // A few samples of overlap (clock jitter): starts on time, the first one ends there.
        {"jitter", 5260, 5260, 5260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToneSynth synth(kRate);
        synth.schedule(480, 4800, 1000.0);
        synth.schedule(c.secondStart, 4800, 3000.0);
        std::vector<float> out(14400);
        synth.render(out.data(), 14400);
        // 1000 Hz rises at multiples of 48 samples from the start; 3000 Hz every 16.
        auto risingAt = [&](std::int64_t from, std::int64_t to) {
            std::vector<std::int64_t> rises;
            for (std::int64_t i = std::max<std::int64_t>(from, 1); i < to; ++i)
                if (out[i - 1] < 0 && out[i] >= 0) rises.push_back(i);
            return rises;
        };
        const auto early = risingAt(c.firstEndHeard - 200, c.firstEndHeard);
        ASSERT_GE(early.size(), 3u);
        EXPECT_NEAR(static_cast<double>(early[1] - early[0]), 48.0, 1.0) << "still 1000 Hz";
        const auto later = risingAt(c.secondStartHeard + 40, c.secondStartHeard + 200);
        ASSERT_GE(later.size(), 3u);
        EXPECT_NEAR(static_cast<double>(later[1] - later[0]), 16.0, 1.0) << "3000 Hz by now";
        // Heard for its full length after its start, then silence.
        EXPECT_NE(out[c.secondStartHeard + 4790], 0.0f);
        for (std::int64_t i = c.secondStartHeard + 4800 + 13; i < 14400; ++i)
            ASSERT_EQ(out[i], 0.0f) << i;
        EXPECT_TRUE(synth.idle());
    }
}

TEST(ToneSynth, TheStreamIsTheSameHoweverItIsCutIntoBuffers) {
    // Silences long and short: the second tone starts while the first one's last edges still
    // settle, the third after a long pause.
    auto render = [](int buffer) {
        ToneSynth synth(kRate);
        synth.schedule(100, 300, 3100.0);
        synth.schedule(430, 200, 2300.0);
        synth.schedule(3000, 500, 700.0);
        std::vector<float> out(4000);
        for (int at = 0; at < 4000; at += buffer)
            synth.render(out.data() + at, std::min(buffer, 4000 - at));
        return out;
    };
    const std::vector<float> whole = render(4000);
    ASSERT_NE(whole[450], 0.0f);
    for (int buffer : {1, 7, 64, 480}) EXPECT_EQ(render(buffer), whole) << buffer;
}

TEST(ToneSynth, HeldTonesRunOnUntilTheNextOneStarts) {
    // The next tone starts a little after the held one's end, even when it is scheduled only
    // after that end was rendered; without a next tone the held one stops by itself.
    ToneSynth synth(kRate);
    synth.schedule(100, 480, 500.0, true);
    std::vector<float> out(4800);
    synth.render(out.data(), 600);
    synth.schedule(640, 480, 700.0, true);
    synth.render(out.data() + 600, 4200);
    int silent = 0;
    for (int i = 100; i < 1120; ++i) silent += out[i] == 0.0f;
    EXPECT_LT(silent, 3) << "a gap between held tones";  // zero crossings aside
    const int holdLimit = kRate / 20;
    EXPECT_NE(out[1120 + holdLimit - 100], 0.0f);
    for (int i = 1120 + holdLimit + 12; i < 4800; ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

}  // namespace
}  // namespace vex::hosts
