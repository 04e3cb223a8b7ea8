// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "game/base/base.h"
#include "game/bombs/bombs.h"
#include "support/threats_fixture.h"

namespace vex::test {
namespace {

// The helpers steer a single bomb slot through gs.bombColumn, which the two entry points use
// differently. serviceBombs first steps on to the next slot, so a test that wants slot c sets c -
// 1, while moveBomb works on the slot that bombColumn names. Slots run from 1 to 11, one for each
// alien column.
class BombsTest : public ThreatsTest {
  protected:
    // How many of `tries` single visits of column c's free slot drop a bomb.
    int dropsFrom(int c, int tries) {
        const i16 visits = gs.bombVisits;
        // One visit per call keeps serviceBombs on slot c; with more it would go on to the
        // neighbouring columns.
        gs.bombVisits = 1;
        int drops = 0;
        for (int i = 0; i < tries; ++i) {
            gs.bombColumn = static_cast<i16>(c - 1);
            serviceBombs();
            if (gs.bombActive[c] == 1) {
                ++drops;
                // A bomb left in the slot would be moved on the next visit instead of a new drop
                // being rolled, so each try starts with the slot free.
                clearBombs();
            }
        }
        gs.bombVisits = visits;
        return drops;
    }
    int columnLeftEdge(int c) const { return gs.formationX + gs.columnOffsets[c]; }

    // Moves slot c until it is free; returns the bomb's drawn y positions.
    std::vector<int> fallUntilGone(int c) {
        std::vector<int> ys;
        // The guard ends the loop if the bomb never goes. A position is stored only while the slot
        // is still active after the move, so the last entry is where the bomb was drawn before it
        // vanished, and the list is empty if the first move already ended it.
        for (int guard = 0; guard < 200 && gs.bombActive[c] == 1; ++guard) {
            gs.bombColumn = static_cast<i16>(c);
            moveBomb();
            if (gs.bombActive[c] == 1) ys.push_back(gs.bombY[c]);
        }
        return ys;
    }
};

TEST_F(BombsTest, AimedOddsOnlyStrictlyInsideFifteenPixels) {
    gs.aimedDropOdds = 2;  // about every second roll drops when aimed
    const int c = 4;
    struct Case {
        int baseOffset;
        bool aimed;
    };
    const Case cases[] = {{-15, false}, {-14, true}, {0, true}, {14, true}, {15, false}};
    for (const Case& k : cases) {
        gs.baseX = static_cast<i16>(columnLeftEdge(c) + k.baseOffset);
        const int drops = dropsFrom(c, 400);
        if (k.aimed) {
            // At odds of 2 about 200 of 400 rolls drop, so 120 leaves ample room for chance.
            EXPECT_GT(drops, 120) << "base offset " << k.baseOffset;
        } else {
            EXPECT_LT(drops, 8) << "base offset " << k.baseOffset;
        }
    }
}

TEST_F(BombsTest, ColumnWithoutLivingAliensNeverDrops) {
    gs.aimedDropOdds = 2;
    for (int r = 1; r <= 5; ++r) gs.alienGrid[6][r] = 0;
    gs.baseX = static_cast<i16>(columnLeftEdge(6));
    EXPECT_EQ(dropsFrom(6, 400), 0);
    EXPECT_EQ(pixelsOf(kBombColour, 0, 0, 319, 199), 0);

    gs.baseX = static_cast<i16>(columnLeftEdge(7));
    EXPECT_GT(dropsFrom(7, 400), 120);  // the neighbour still drops
}

TEST_F(BombsTest, DropsFromLowestLivingAlienOfColumn) {
    gs.aimedDropOdds = 2;
    const int c = 3;
    gs.alienGrid[c][5] = 0;
    gs.alienGrid[c][4] = 0;
    gs.baseX = static_cast<i16>(columnLeftEdge(c));
    gs.bombVisits = 1;
    // A drop comes at about every second visit, so 100 tries are plenty. The loop stops on the
    // visit that drops, before any move, so bombX and bombY still hold the starting place.
    for (int i = 0; i < 100 && gs.bombActive[c] == 0; ++i) {
        gs.bombColumn = c - 1;
        serviceBombs();
    }
    ASSERT_EQ(gs.bombActive[c], 1);
    const int bx = columnLeftEdge(c) + 6;
    // With rows 4 and 5 dead, row 3 is the lowest. Its offset is 16 * 3 - 15 = 33, so the bomb
    // starts 43 below formationY.
    const int by = gs.formationY + gs.rowOffsets[3] + 10;
    EXPECT_EQ(gs.bombX[c], bx);
    EXPECT_EQ(gs.bombY[c], by);
    EXPECT_EQ(pixelsOf(kBombColour, bx, by, bx + 1, by + 4), 10);
}

TEST_F(BombsTest, DropStartingAtOrBelow174IsSkipped) {
    gs.aimedDropOdds = 2;
    const int c = 5;
    gs.baseX = static_cast<i16>(columnLeftEdge(c));
    // The bottom row's bomb starts at formationY + 65 + 10.
    gs.formationY = 99;  // start y 174
    EXPECT_EQ(dropsFrom(c, 300), 0);
    gs.formationY = 98;  // start y 173
    EXPECT_GT(dropsFrom(c, 300), 80);
}

TEST_F(BombsTest, BombBesideBaseFallsPastItsLevelAndVanishes) {
    gs.bombFallStep = 3;
    placeBase(100);
    const int c = 2;
    placeBomb(c, 140, 160);
    const std::vector<int> ys = fallUntilGone(c);
    ASSERT_FALSE(ys.empty());
    EXPECT_EQ(gs.bombActive[c], 0);
    for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_EQ(ys[i] - ys[i - 1], 3);
    // From 160 in steps of 3 the bomb reaches 175, which is not yet past 176, then 178, and the
    // next move removes it.
    EXPECT_GT(ys.back(), 176);
    EXPECT_LE(ys.back(), 176 + 3);
    EXPECT_EQ(pixelsOf(kBombColour, 0, 0, 319, 199), 0);
    EXPECT_EQ(pixelsOf(kBaseColour, 100, 176, 113, 184), 14 * 9);
    EXPECT_EQ(gs.livesLeft, 3);
}

TEST_F(BombsTest, BombsDigThroughShield) {
    machine().filledBox(60, 150, 76, 165, 2);  // a shield's area
    const int shieldPixels = litPixels(60, 150, 76, 165);
    const int c = 1;
    const int bx = 68;

    placeBomb(c, bx, 140);
    std::vector<int> ys = fallUntilGone(c);
    EXPECT_LT(ys.back(), 150);  // stopped on top
    EXPECT_LT(litPixels(60, 150, 76, 165), shieldPixels);
    EXPECT_EQ(litPixels(bx, 150, bx + 1, 150), 0);  // the block under the tip
    EXPECT_EQ(pixelsOf(kBombColour, 0, 0, 319, 199), 0);

    int bombs = 1;
    // A last position of 176 or less means the shield stopped the bomb, a greater one that it fell
    // through. The count includes the bomb dropped before the loop, so the check for more than 3
    // below needs at least three bombs stopped by the shield.
    for (; bombs < 30 && ys.back() <= 176; ++bombs) {
        placeBomb(c, bx, 140);
        ys = fallUntilGone(c);
    }
    EXPECT_GT(ys.back(), 176) << "still not through after " << bombs;
    EXPECT_GT(bombs, 3);
    EXPECT_LT(litPixels(bx, 150, bx + 1, 165), 16);
    EXPECT_GT(litPixels(60, 150, 64, 165), 0);  // the rest of the shield stands
    EXPECT_GT(litPixels(72, 150, 76, 165), 0);
    EXPECT_EQ(gs.livesLeft, 3);
}

TEST_F(BombsTest, MissileAndBombMeetingDestroyEachOther) {
    for (const int sound : {1, 0}) {
        SCOPED_TRACE(sound);
        SetUp();
        gs.soundOn = static_cast<i16>(sound);
        gs.baseX = 95;
        const int c = 7;
        const int bx = 101, by = 120;
        placeBomb(c, bx, by);
        launchMissileAt(bx + 2, by + 8);  // inside the window on both axes

        int burstDuringTone = -1;
        // The burst is erased again before moveBomb returns, so it is looked for while the tone
        // sounds.
        machine().setToneListener([&](const platform::ToneRecord&) {
            burstDuringTone = pixelsOf(kBurstColour, 0, 0, 319, 199);
        });
        const float clockBefore = machine().clock();
        gs.bombColumn = c;
        moveBomb();
        const float clockAfter = machine().clock();
        machine().setToneListener(nullptr);

        EXPECT_EQ(gs.bombActive[c], 0);
        EXPECT_EQ(gs.missileGone, 1);
        EXPECT_EQ(litPixels(0, 0, 319, 199), 0);
        EXPECT_GE(clockAfter - clockBefore, 0.04f);  // the pause stays with sound off
        if (sound == 1) {
            ASSERT_EQ(tones().size(), 1u);
            EXPECT_EQ(tones()[0].frequency_hz, 4000);
            EXPECT_FLOAT_EQ(tones()[0].duration_ticks, 0.2f);
            EXPECT_GT(burstDuringTone, 0);
        } else {
            EXPECT_TRUE(tones().empty());
        }

        fireMissile();  // a new shot is allowed at once
        EXPECT_EQ(gs.missileGone, 0);
        EXPECT_EQ(gs.missileY, 171);
    }
}

TEST_F(BombsTest, MissileJustOutsideWindowMissesBomb) {
    const int c = 7;
    struct Case {
        int dx, dy;
    };
    // Each case is just beyond the window on one axis and dead centre on the other. Together with
    // the hit at (2, 8) above, this puts the limits at 3 and 9. The offsets count from the bomb's
    // place before the move, 120, not from 122 where it lands.
    for (const Case k : {Case{3, 0}, Case{-3, 0}, Case{0, 9}, Case{0, -9}}) {
        SetUp();
        placeBomb(c, 101, 120);
        launchMissileAt(101 + k.dx, 120 + k.dy);
        gs.bombColumn = c;
        moveBomb();
        EXPECT_EQ(gs.bombActive[c], 1) << k.dx << "," << k.dy;
        EXPECT_EQ(gs.bombY[c], 122);
        EXPECT_EQ(gs.missileGone, 0);
        EXPECT_TRUE(tones().empty());
    }
}

class BaseHitTest : public BombsTest {
  protected:
    static constexpr int kHitColumn = 5;

    // The base at x 100, a bomb of slot 5 about to reach it.
    void aimBombAtBase() {
        placeBase(100);
        // The bomb covers rows 171 to 175 and columns 106 to 107, so it ends directly above the
        // base's top row 176, within its width of 100 to 113.
        placeBomb(kHitColumn, 106, 171);
    }
};

TEST_F(BaseHitTest, MissileHidesDuringExplosionAndFliesOn) {
    gs.soundOn = 1;
    aimBombAtBase();
    launchMissileAt(60, 90);
    machine().armTimer([] {}, 30.0);

    int tonesWithMissileShown = 0, tonesDuringExplosion = 0;
    machine().setToneListener([&](const platform::ToneRecord&) {
        // The life is taken after the explosion, so a count still at 3 marks the explosion's tones
        // and leaves out any from the new turn. The 185 expected are a sweep of 25 and 80 pairs.
        if (gs.livesLeft != 3) return;  // only while the base explodes
        ++tonesDuringExplosion;
        if (pixelsOf(kMissileColour, 60, 90, 60, 93) != 0) ++tonesWithMissileShown;
    });
    gs.bombColumn = kHitColumn;
    moveBomb();
    machine().setToneListener(nullptr);

    EXPECT_EQ(tonesDuringExplosion, 185);
    EXPECT_EQ(tonesWithMissileShown, 0);
    EXPECT_EQ(gs.livesLeft, 2);
    EXPECT_EQ(gs.missileGone, 0);
    EXPECT_EQ(gs.missileX, 60);
    EXPECT_EQ(gs.missileY, 90);
    EXPECT_EQ(pixelsOf(kMissileColour, 60, 90, 60, 93), 4);
    EXPECT_EQ(gs.baseX, 10);
    EXPECT_EQ(pixelsOf(kBaseColour, 10, 176, 23, 184), 14 * 9);
    EXPECT_EQ(pixelsOf(kBaseColour, 100, 176, 113, 184), 0);
    EXPECT_TRUE(machine().timerArmed());  // startTurn armed it afresh
}

TEST_F(BaseHitTest, NoBombSurvivesAndVisitsRestartAtSlotOne) {
    gs.soundOn = 0;
    aimBombAtBase();
    placeBomb(2, 40, 100);
    placeBomb(9, 200, 130);
    placeBomb(11, 250, 60);
    gs.aimedDropOdds = 30;
    gs.bombVisits = 3;
    gs.bombColumn = kHitColumn - 1;  // the first visit reaches the falling bomb
    gs.formationY = 120;             // too low for any new drop
    serviceBombs();

    EXPECT_EQ(gs.livesLeft, 2);
    // Had the visits carried on from the hit, they would have ended at slot 7.
    EXPECT_EQ(gs.bombColumn, 2);  // slot 5, then 1 and 2
    for (int c = 1; c <= 11; ++c) EXPECT_EQ(gs.bombActive[c], 0) << c;
    EXPECT_EQ(pixelsOf(kBombColour, 0, 0, 319, 199), 0);
    EXPECT_TRUE(tones().empty());
}

TEST_F(BaseHitTest, LastBaseEndsOnePlayerGame) {
    gs.soundOn = 0;
    gs.livesLeft = 1;
    aimBombAtBase();
    launchMissileAt(60, 90);
    gs.bombColumn = kHitColumn;
    moveBomb();

    EXPECT_EQ(gs.livesLeft, 0);
    EXPECT_EQ(gs.missileGone, 1);
    EXPECT_EQ(pixelsOf(kMissileColour, 0, 0, 319, 199), 0);
    EXPECT_FALSE(machine().timerArmed());
    int living = 0;
    for (int c = 1; c <= 11; ++c)
        for (int r = 1; r <= 5; ++r) living += gs.alienGrid[c][r];
    EXPECT_EQ(living, 0);
}

TEST_F(BaseHitTest, TimerStaysOffThroughExplosion) {
    gs.soundOn = 0;
    aimBombAtBase();
    int launchesDuringHit = 0;
    // Even a silent explosion holds a pause of about 0.3 s, thirty times this delay, so a timer
    // still armed would go off within it.
    machine().armTimer([&] { ++launchesDuringHit; }, 0.01);  // would fire within the explosion
    gs.bombColumn = kHitColumn;
    moveBomb();
    EXPECT_EQ(launchesDuringHit, 0);
}

}  // namespace
}  // namespace vex::test
