// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/base/base.h"
#include "game/flow/game_flow.h"
#include "support/play_fixture.h"

namespace vex::test {
namespace {

class MissileTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        startOnePlayerGame();
    }
    void launchAt(int x, int y) {
        gs.missileGone = 0;
        gs.missileX = static_cast<i16>(x);
        gs.missileY = static_cast<i16>(y);
        machine().putImage(x, y, gs.images.missileImage, platform::PutAction::Xor);
    }
    // Steps until the flight ends; returns the steps taken.
    int flyOut(int limit = 400) {
        int steps = 0;
        while (gs.missileGone == 0 && steps < limit) {
            stepMissile();
            ++steps;
        }
        return steps;
    }
};

TEST_F(MissileTest, TipMapsToTheCellUpToTwoPixelsLeftOfAndAboveTheAlien) {
    // Alien (c, r) has its corner at (30 + 18c - 17, 45 + 16r - 15).
    struct Case {
        int dx, dy;  // tip relative to alien (5, 3)'s corner
        int column, row;
    };
    const Case cases[] = {
        {0, 0, 5, 3},  {-2, -2, 5, 3}, {-3, 0, 4, 3}, {0, -3, 5, 2},
        {13, 7, 5, 3}, {15, 13, 5, 3}, {16, 0, 6, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "dx " << k.dx << " dy " << k.dy);
        const int x = 30 + 18 * 5 - 17 + k.dx;
        const int y = 45 + 16 * 3 - 15 + k.dy;
        machine().filledBox(0, 8, 319, 149, 0);
        machine().plot(x, y, 7);  // what the tip touches
        for (int c = 1; c <= 11; ++c)
            for (int r = 1; r <= 5; ++r) gs.alienGrid[c][r] = 0;  // no hit: only the mapping
        launchAt(x, y);
        stepMissile();
        EXPECT_EQ(gs.hitColumn, k.column);
        EXPECT_EQ(gs.hitRow, k.row);
    }
}

TEST_F(MissileTest, MappingLeftOfTheFormationTruncatesTowardZero) {
    machine().filledBox(0, 8, 319, 149, 0);
    machine().plot(20, 60, 7);  // 20 - 30 + 19 = 9 -> 0; and 10 left of x 30 gives -1/18 = 0
    launchAt(20, 60);
    stepMissile();
    EXPECT_EQ(gs.hitColumn, 0);
    machine().plot(10, 60, 7);
    launchAt(10, 60);
    stepMissile();
    EXPECT_EQ(gs.hitColumn, 0) << "truncated, not floored to -1";
    EXPECT_EQ(gs.missileGone, 0) << "not an alien: flies on";
}

TEST_F(MissileTest, ALivingAlienIsHitAndScored) {
    const int x = 30 + gs.columnOffsets[3] + 4;
    const int y = 45 + gs.rowOffsets[5] + 8;  // just below the alien's image
    launchAt(x, y);
    stepMissile();  // dark: climbs to the alien's last row
    EXPECT_EQ(gs.missileGone, 0);
    stepMissile();
    EXPECT_EQ(gs.missileGone, 1);
    EXPECT_EQ(gs.alienGrid[3][5], 0);
    EXPECT_EQ(gs.score, 10);
}

TEST_F(MissileTest, ShieldIsBittenThenTunnelledThrough) {
    const int x = 40;  // inside the first shield (32..48)
    std::vector<int> stopY;
    for (int shot = 0; shot < 20 && (stopY.empty() || stopY.back() > 140); ++shot) {
        launchAt(x, 171);
        int lowest = 171;
        while (gs.missileGone == 0) {
            lowest = gs.missileY;
            stepMissile();
        }
        stopY.push_back(lowest);
    }
    ASSERT_GE(stopY.size(), 2u);
    EXPECT_EQ(stopY.front(), 165) << "the first bite at the shield's bottom edge";
    EXPECT_LT(stopY[1], stopY[0]) << "each bite digs deeper";
    EXPECT_LT(stopY.back(), 140) << "a shot finally went through";
    // The bites stay within the tip's neighbourhood: the shield's outer columns are whole.
    EXPECT_EQ(pixelsOf(kShieldColour, 32, 150, 36, 165), 5 * 16);
    EXPECT_EQ(pixelsOf(kShieldColour, 44, 150, 48, 165), 5 * 16);
    EXPECT_EQ(litPixels(40, 150, 40, 165), 0) << "a tunnel";
}

TEST_F(MissileTest, ABombNearTheTipIsShotDownInsteadOfBitingTheShield) {
    gs.bombActive[4] = 1;
    gs.bombX[4] = 41;
    gs.bombY[4] = 157;
    machine().putImage(41, 157, gs.images.bombImage, platform::PutAction::Xor);
    launchAt(40, 165);
    gs.soundOn = 1;
    stepMissile();
    EXPECT_EQ(gs.missileGone, 1);
    EXPECT_EQ(gs.bombActive[4], 0);
    ASSERT_FALSE(machine().toneLog().empty());
    EXPECT_EQ(machine().toneLog().back().frequency_hz, 4000);
    EXPECT_EQ(pixelsOf(kShieldColour, 32, 150, 48, 165), 17 * 16) << "no bite, bomb gone";
    EXPECT_EQ(litPixels(38, 140, 50, 149), 0) << "burst erased";
}

TEST_F(MissileTest, FlightToTheTopBurst) {
    gs.baseX = 290;  // beyond the formation's reach: nothing above the missile
    gs.soundOn = 1;
    gs.missileGone = 1;
    fireMissile();
    ASSERT_EQ(gs.missileGone, 0);
    const std::size_t tones = machine().toneLog().size();
    const int steps = flyOut();
    // 171 down to 12 in steps of 1, then the burst at the first step with the tip above 13.
    EXPECT_EQ(steps, 171 - 12 + 1);
    EXPECT_EQ(gs.missileGone, 1);
    ASSERT_EQ(machine().toneLog().size() - tones, 13u);
    EXPECT_EQ(machine().toneLog()[tones].frequency_hz, 3000);
    EXPECT_EQ(machine().toneLog().back().frequency_hz, 2520);
    EXPECT_EQ(litPixels(290, 8, 305, 175), 0) << "missile and burst erased";
}

TEST_F(MissileTest, LitTipHighUpWithoutAShipWaitsErased) {
    machine().filledBox(0, 8, 319, 149, 0);
    machine().plot(200, 20, 7);
    launchAt(200, 20);
    stepMissile();
    EXPECT_EQ(gs.missileGone, 0);
    EXPECT_EQ(gs.missileY, 20);
    EXPECT_EQ(pixelsOf(kMissileColour, 200, 20, 200, 23), 0);
}

}  // namespace
}  // namespace vex::test
