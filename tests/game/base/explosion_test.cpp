// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "game/base/base.h"
#include "support/threats_fixture.h"

namespace vex::test {
namespace {

class ExplosionTest : public ThreatsTest {};

TEST_F(ExplosionTest, ToneListWithSoundOn) {
    gs.soundOn = 1;
    placeBase(100);
    explodeBase();

    ASSERT_EQ(tones().size(), 185u);
    for (const auto& t : tones()) EXPECT_FLOAT_EQ(t.duration_ticks, 0.1f);
    EXPECT_EQ(tones()[0].frequency_hz, 2000);
    EXPECT_EQ(tones()[24].frequency_hz, 800);
    for (int i = 1; i < 25; ++i)
        EXPECT_EQ(tones()[i - 1].frequency_hz - tones()[i].frequency_hz, 50);
    // 80 passes of a falling pair: f then f - 100, f from 595 down to 200.
    EXPECT_EQ(tones()[25].frequency_hz, 595);
    EXPECT_EQ(tones()[26].frequency_hz, 495);
    EXPECT_EQ(tones()[183].frequency_hz, 200);
    EXPECT_EQ(tones()[184].frequency_hz, 100);
    for (int pass = 0; pass < 80; ++pass) {
        const int first = tones()[25 + 2 * pass].frequency_hz;
        EXPECT_EQ(first, 595 - 5 * pass) << "pass " << pass + 1;
        EXPECT_EQ(tones()[26 + 2 * pass].frequency_hz, first - 100) << "pass " << pass + 1;
    }
    EXPECT_EQ(gs.fragmentShift, 0);
}

TEST_F(ExplosionTest, SilentExplosionStillFlickersAndPauses) {
    gs.soundOn = 0;
    placeBase(100);
    int fragmentsSeen = 0;
    platform::GameTime wipedAt = -1;  // the hull's last corner goes only with the wipe
    const platform::GameTime start = machine().now();
    for (int ms = 1; ms < 3000; ++ms) {
        host().at(start + ms * platform::kNanosPerMilli, [&](platform::HostPort& m) {
            for (int y = 174; y <= 183; ++y)
                for (int x = 100; x <= 113; ++x)
                    if (m.pixelAt(x, y) != 0 && m.pixelAt(x, y) != kBaseColour) ++fragmentsSeen;
            if (wipedAt < 0 && m.pixelAt(113, 184) == 0) wipedAt = m.now();
        });
    }
    explodeBase();
    const double pause_s = platform::gameTimeToSeconds(machine().now() - wipedAt);

    EXPECT_TRUE(tones().empty());
    EXPECT_GT(fragmentsSeen, 0);
    ASSERT_GE(wipedAt, 0);
    // The pause waits on a clock that moves in whole ticks.
    EXPECT_GE(pause_s, 0.3 - platform::kTickDuration_s);
    EXPECT_LE(pause_s, 0.3 + platform::kTickDuration_s);
    EXPECT_EQ(litPixels(90, 170, 125, 190), 0);
    EXPECT_EQ(gs.fragmentShift, 0);
}

// Every pixel the explosion touches stays near the base, and so inside the screen at both
// ends of the base's travel. Fragments end in background even where something lay before.
TEST_F(ExplosionTest, StaysAroundBaseAtBothEdges) {
    for (const int baseX : {10, 265}) {
        SCOPED_TRACE(baseX);
        SetUp();
        gs.soundOn = 0;
        machine().filledBox(0, 160, 319, 199, 7);
        gs.baseX = static_cast<i16>(baseX);
        explodeBase();

        int changedOutside = 0;
        int minX = 320, maxX = -1;
        for (int y = 160; y <= 199; ++y) {
            for (int x = 0; x <= 319; ++x) {
                if (machine().pixelAt(x, y) == 7) continue;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                const bool near = x >= baseX - 3 && x <= baseX + 15 && y >= 174 && y <= 185;
                if (!near) ++changedOutside;
            }
        }
        EXPECT_EQ(changedOutside, 0);
        EXPECT_GE(minX, baseX - 3);
        EXPECT_LE(maxX, baseX + 15);
        EXPECT_LT(maxX, 320);
        // Wipe box reaches x + 14 and y 185.
        EXPECT_EQ(machine().pixelAt(baseX + 14, 185), 0);
        EXPECT_EQ(machine().pixelAt(baseX + 15, 185), 7);
        EXPECT_EQ(machine().pixelAt(baseX, 186), 7);
        // The two top fragments above the base, at both shifts, end in background.
        for (const int s : {0, 1}) {
            EXPECT_EQ(machine().pixelAt(baseX + s + 4, 174), 0);
            EXPECT_EQ(machine().pixelAt(baseX + s + 7, 175), 0);
        }
        EXPECT_EQ(machine().pixelAt(baseX + 3, 174), 7);
    }
}

// Pass 1 spreads the colours over 0..fragmentColourRange, the range itself included.
TEST_F(ExplosionTest, FragmentColoursSpanWholeRange) {
    gs.soundOn = 1;
    gs.fragmentColourRange = 3;
    gs.baseX = 150;  // no base drawn: only fragments are lit
    int maxColour = 0, calls = 0;
    machine().setToneListener([&](const platform::ToneRecord&) {
        if (++calls <= 25) return;  // the opening sweep
        for (int y = 174; y <= 183; ++y)
            for (int x = 150; x <= 164; ++x)
                maxColour = std::max<int>(maxColour, machine().pixelAt(x, y));
    });
    explodeBase();
    machine().setToneListener(nullptr);
    EXPECT_EQ(calls, 185);
    EXPECT_EQ(maxColour, 3);
}

}  // namespace
}  // namespace vex::test
