// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/sound/sound_effects.h"
#include "support/threats_fixture.h"

namespace vex::test {
namespace {

// A run of evenly falling tones as the effect table states them: first and last frequency,
// how many, and the length of the first tone with its change from tone to tone.
struct ToneRun {
    int first_hz, last_hz, count;
    float ticks;
    // Added once per tone after the first: 0.4 with -0.02 over 13 tones ends at 0.16.
    float ticksChange = 0.0f;
};

struct Effect {
    std::string name;
    std::function<void()> play;
    std::vector<ToneRun> runs;
};

std::vector<ToneRun> repeated(const ToneRun& run, int times) {
    return std::vector<ToneRun>(times, run);
}

// Built on the first call and shared by the tests that loop over it. soundShipHit is not in the
// table and is checked separately.
const std::vector<Effect>& effects() {
    static const std::vector<Effect> table = {
        {"march begins", soundMarchBegin, {{150, 150, 1, 0.05f}}},
        {"march ends", soundMarchEnd, {{40, 40, 1, 0.05f}}},
        {"missile fired", soundMissileFired, {{900, 725, 6, 0.2f}}},
        {"alien hit", soundAlienHit, {{800, 200, 41, 0.07f}}},
        {"missile meets bomb", soundMissileMeetsBomb, {{4000, 4000, 1, 0.2f}}},
        {"top burst", soundTopBurst, {{3000, 2520, 13, 0.4f, -0.02f}}},
        {"base hit", soundBaseHit, {{2000, 800, 25, 0.1f}}},
        {"flicker first", [] { soundFlickerFirst(595); }, {{595, 595, 1, 0.1f}}},
        {"flicker second", [] { soundFlickerSecond(495); }, {{495, 495, 1, 0.1f}}},
        {"ship moves", soundShipMoves, {{1000, 3000, 3, 0.035f}}},
        {"bonus base", soundBonusBase, repeated({900, 500, 21, 0.1f}, 8)},
        {"formation lands", soundFormationLands, {{900, 200, 176, 0.2f}, {146, 146, 1, 1.0f}}},
    };
    return table;
}

class SoundEffectsTest : public ThreatsTest {};

TEST_F(SoundEffectsTest, EachEffectPlaysItsToneList) {
    for (const Effect& effect : effects()) {
        SCOPED_TRACE(effect.name);
        // Sets the fixture up afresh for each effect, since the checks below count tones from
        // index 0 and expect none left from the effect before.
        SetUp();
        gs.soundOn = 1;
        effect.play();
        std::size_t i = 0;
        for (const ToneRun& run : effect.runs) {
            // Change per tone, negative when falling: 800 to 200 Hz in 41 tones gives -600 / 40 =
            // -15. A single tone has no step, which also avoids dividing by zero. The division is
            // in whole numbers, so a row's range must divide evenly for its last tone to be
            // last_hz.
            const int step = run.count > 1 ? (run.last_hz - run.first_hz) / (run.count - 1) : 0;
            for (int k = 0; k < run.count; ++k, ++i) {
                // Ends the test before an index past the end is read when an effect plays too few
                // tones; the size check after the loops catches too many.
                ASSERT_LT(i, tones().size());
                EXPECT_EQ(tones()[i].frequency_hz, run.first_hz + k * step) << "tone " << i;
                EXPECT_NEAR(tones()[i].duration_ticks, run.ticks + k * run.ticksChange, 1e-4)
                    << "tone " << i;
            }
        }
        EXPECT_EQ(tones().size(), i);
    }
}

TEST_F(SoundEffectsTest, NothingSoundsUnlessSoundOnIsOne) {
    // Only exactly 1 turns sound on, so other non-zero values must be silent too.
    for (const int off : {0, 2, -1}) {
        for (const Effect& effect : effects()) {
            SCOPED_TRACE(testing::Message() << effect.name << " with soundOn " << off);
            SetUp();
            gs.soundOn = static_cast<i16>(off);
            effect.play();
            EXPECT_TRUE(tones().empty());
        }
        SetUp();
        gs.soundOn = static_cast<i16>(off);
        soundShipHit();
        EXPECT_TRUE(tones().empty());
    }
}

// With sound off the flicker's first tone becomes an empty count that still takes time; the
// second one is simply left out.
TEST_F(SoundEffectsTest, SilentFlickerKeepsOnlyItsBusyCount) {
    gs.soundOn = 0;
    platform::GameTime start = machine().now();
    soundFlickerFirst(595);
    EXPECT_GT(machine().now(), start);

    start = machine().now();
    soundFlickerSecond(495);
    EXPECT_EQ(machine().now(), start);
}

TEST_F(SoundEffectsTest, ShipHitAlarmOrSilentPause) {
    gs.soundOn = 1;
    soundShipHit();
    // Must hold before index 239 is read below.
    ASSERT_EQ(tones().size(), 240u);
    EXPECT_EQ(tones()[0].frequency_hz, 900);
    EXPECT_EQ(tones()[239].frequency_hz, 100);

    // Drops the alarm's 240 tones, which would otherwise fail the empty check at the end.
    SetUp();
    gs.soundOn = 0;
    const float before = machine().clock();
    soundShipHit();
    // The silent pause must last 0.4 on the machine clock, less a tolerance of 0.01; a longer one
    // passes too.
    EXPECT_GE(machine().clock() - before, 0.4f - 0.01f);
    EXPECT_TRUE(tones().empty());
}

}  // namespace
}  // namespace vex::test
