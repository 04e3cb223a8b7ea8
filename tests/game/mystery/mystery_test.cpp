// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/mystery/mystery.h"
#include "support/threats_fixture.h"

namespace vex::test {
namespace {

// Checks the mystery ship from launch to exit or hit: its path, its tones, the timer that launches
// it and the points it pays. flyAcross() calls the service routine until the ship is gone and
// collects its positions, while hitShipAt() sets up a flying ship directly and runs the hit. The
// hit passes time by itself, so what it shows midway is captured by a callback scheduled
// beforehand. Sides and most point values are random, so tests either repeat until each case has
// turned up or accept a range.
class MysteryTest : public ThreatsTest {
  protected:
    // Runs a launched ship across; returns every x it was drawn at, the first included.
    std::vector<int> flyAcross() {
        std::vector<int> drawnAt{gs.shipX};
        // The limit only keeps a ship that never leaves from hanging the test. The slowest
        // crossing takes 256 moves at two calls each, about 512 calls.
        for (int call = 0; call < 2000 && gs.shipFlying == 1; ++call) {
            const int before = gs.shipX;
            serviceMysteryShip();
            // Calls that do not move the ship are skipped, and so is the last move, which clears
            // shipFlying and draws nothing.
            if (gs.shipFlying == 1 && gs.shipX != before) {
                drawnAt.push_back(gs.shipX);
                EXPECT_EQ(pixelsOf(kShipColour, gs.shipX, 15, gs.shipX + 17, 23), 18 * 9);
            }
        }
        return drawnAt;
    }

    // A ship hit at x; returns the lit text columns of row 3 0.2 s into the hit.
    std::vector<int> hitShipAt(int x) {
        // The ship is placed by hand, in the state and on the screen, so a test can choose the
        // column without flying there.
        gs.shipFlying = 1;
        gs.shipX = static_cast<i16>(x);
        machine().putImage(x, 15, gs.images.mysteryShipImage, platform::PutAction::Xor);
        litColumns_.clear();
        // Must be scheduled before the hit, which does not return until its pause or alarm is
        // over. The silent pause is the shorter case at about 0.4 s, so 0.2 s falls inside it.
        host().at(machine().now() + 200 * platform::kNanosPerMilli, [this](platform::HostPort&) {
            for (int col = 1; col <= 40; ++col)
                if (litPixels(8 * (col - 1), 16, 8 * col - 1, 23) > 0) litColumns_.push_back(col);
        });
        hitMysteryShip();
        return litColumns_;
    }
    // Filled by the callback in hitShipAt(), which clears it before each hit.
    std::vector<int> litColumns_;
};

TEST_F(MysteryTest, ShipCrossesFromEachSide) {
    struct Side {
        int speed, firstX, lastX, moves;
    };
    // The last move takes the ship off: 128 moves at speed 2, 256 at speed 1.
    const Side left[] = {{2, 10, 264, 128}, {1, 10, 265, 256}};
    // At speed 2 the ship is drawn at 265, 263 and so on down to 265 - 2 * 127 = 11, which makes
    // 128 positions with the first. At speed 1 it gets to 265 - 255 = 10 after 256.
    const Side right[] = {{2, 265, 11, 128}, {1, 265, 10, 256}};
    for (int s = 0; s < 2; ++s) {
        std::set<int> sidesSeen;
        // The side is chosen at random, so the ship is launched with a new seed each time until
        // both sides have been seen, at most 40 times.
        for (int launch = 0; launch < 40 && sidesSeen.size() < 2; ++launch) {
            SetUp();
            machine().randomize(static_cast<float>(launch));
            gs.shipSpeed = static_cast<i16>(left[s].speed);
            launchMysteryShip();
            ASSERT_EQ(gs.shipFlying, 1);
            // The starting column tells which side was drawn and so which row of expectations
            // applies.
            const Side& want = gs.shipX == 10 ? left[s] : right[s];
            SCOPED_TRACE(testing::Message() << "speed " << want.speed << " from " << gs.shipX);
            sidesSeen.insert(gs.shipX);
            const std::vector<int> xs = flyAcross();
            EXPECT_EQ(gs.shipFlying, 0);
            EXPECT_EQ(xs.front(), want.firstX);
            EXPECT_EQ(xs.back(), want.lastX);
            EXPECT_EQ(static_cast<int>(xs.size()), want.moves);
            EXPECT_EQ(litPixels(0, 0, 319, 40), 0);  // nothing left behind
            // Each move sounds 1000, 2000 and 3000 Hz, the move that takes the ship off included:
            // 128 moves give 384 tones.
            ASSERT_EQ(static_cast<int>(tones().size()), 3 * want.moves);
            for (std::size_t i = 0; i < tones().size(); ++i) {
                EXPECT_EQ(tones()[i].frequency_hz, 1000 * static_cast<int>(i % 3 + 1));
                EXPECT_FLOAT_EQ(tones()[i].duration_ticks, 0.035f);
            }
        }
        EXPECT_EQ(sidesSeen.size(), 2u);
    }
}

TEST_F(MysteryTest, MovesOnEverySecondCall) {
    gs.soundOn = 0;
    gs.shipFlying = 1;
    gs.shipMoveToggle = 1;
    gs.shipX = 100;
    gs.shipStep = 2;
    // With the toggle starting at 1 the first call moves, and then every other one: calls 1, 3 and
    // 5 add 2 each.
    const int expected[] = {102, 102, 104, 104, 106};
    for (const int x : expected) {
        serviceMysteryShip();
        EXPECT_EQ(gs.shipX, x);
    }
    EXPECT_TRUE(tones().empty());
}

TEST_F(MysteryTest, LaunchOnlyBeforeFortiethKillAndWithNoShipFlying) {
    struct Case {
        int kills;
        int flying;
        bool launches;
    };
    // The 39th kill still allows a launch and the 40th does not. The last row has few enough kills
    // but a ship already up.
    const Case cases[] = {
        {0, 0, true}, {39, 0, true}, {40, 0, false}, {54, 0, false}, {10, 1, false}};
    for (const Case& k : cases) {
        SetUp();
        gs.killCount = static_cast<i16>(k.kills);
        gs.shipFlying = static_cast<i16>(k.flying);
        // 123 is neither of the two starting columns, so it can survive only if the launch was
        // refused.
        gs.shipX = 123;
        gs.shipStep = -2;
        launchMysteryShip();
        SCOPED_TRACE(testing::Message() << k.kills << " kills, flying " << k.flying);
        if (k.launches) {
            EXPECT_EQ(gs.shipFlying, 1);
            EXPECT_TRUE(gs.shipX == 10 || gs.shipX == 265);
            // The sign of the step must match the side, or the ship would leave at once:
            // rightwards from 10, leftwards from 265.
            EXPECT_EQ(gs.shipStep, gs.shipX == 10 ? 2 : -2);
            EXPECT_EQ(pixelsOf(kShipColour, gs.shipX, 15, gs.shipX + 17, 23), 18 * 9);
        } else {
            EXPECT_EQ(gs.shipFlying, k.flying);
            EXPECT_EQ(gs.shipX, 123);
            EXPECT_EQ(gs.shipStep, -2);
            EXPECT_EQ(litPixels(0, 0, 319, 40), 0);
        }
    }
}

// The real timer: armed, it launches after 30 s; firing again with the ship up changes nothing.
TEST_F(MysteryTest, TimerLaunchesShipAndLeavesAFlyingOneAlone) {
    armShipTimer();
    EXPECT_TRUE(machine().timerArmed());
    // Time passes in short sleeps so that the timer can fire in between; the limit ends the loop
    // if it never does.
    for (int i = 0; i < 400 && gs.shipFlying == 0; ++i) machine().sleep(1);
    ASSERT_EQ(gs.shipFlying, 1);
    const int x = gs.shipX;
    // The ship is counted over the whole strip, so a second ship, or the same one drawn over
    // itself with XOR, would change the number.
    const int shipPixels = pixelsOf(kShipColour, 0, 0, 319, 40);
    EXPECT_EQ(shipPixels, 18 * 9);
    for (int i = 0; i < 65; ++i) machine().sleep(1);  // two more firings
    EXPECT_EQ(gs.shipFlying, 1);
    EXPECT_EQ(gs.shipX, x);
    EXPECT_EQ(pixelsOf(kShipColour, 0, 0, 319, 40), shipPixels);

    disarmShipTimer();
    EXPECT_FALSE(machine().timerArmed());
}

TEST_F(MysteryTest, ThreeHundredOnShotsWhoseCounterDividesBy19) {
    gs.soundOn = 0;
    struct Case {
        float counter;
        bool pays300;
    };
    // Counter -6 + shots: the 5th shot is -1, the 6th 0, the 7th 1, the 25th 19.
    const Case cases[] = {{-19, false}, {-6, false}, {-1, false}, {0, true},
                          {1, false},   {18, false}, {19, true},  {20, false},
                          {38, true},   {57, true},  {58, false}};
    for (const Case& k : cases) {
        // Other shots draw their points at random, so one hit would prove little.
        for (int trial = 0; trial < 6; ++trial) {
            gs.shotCounter = k.counter;
            // Starting from 0 lets the score be compared directly with the points of this one hit.
            gs.score = 0;
            hitShipAt(100);
            SCOPED_TRACE(k.counter);
            if (k.pays300) {
                EXPECT_EQ(gs.shipPoints, 300);
            } else {
                EXPECT_TRUE(gs.shipPoints == 50 || gs.shipPoints == 100 || gs.shipPoints == 125 ||
                            gs.shipPoints == 150)
                    << gs.shipPoints;
            }
            EXPECT_EQ(gs.score, gs.shipPoints);
        }
    }
}

TEST_F(MysteryTest, RandomPointsFollowTheirOdds) {
    gs.soundOn = 0;
    // 3 is not a multiple of 19, so the fixed 300 never comes up and all 600 hits use the random
    // points.
    gs.shotCounter = 3;
    std::map<int, int> seen;
    const int hits = 600;
    for (int i = 0; i < hits; ++i) {
        hitShipAt(100);
        ++seen[gs.shipPoints];
    }
    ASSERT_EQ(seen.size(), 4u);
    // Expected 100, 200, 200, 100.
    EXPECT_NEAR(seen[50], 100, 40);
    // The odds are 1, 2, 2 and 1 in 6. With 600 hits the usual spread is about 9 around 100 and 12
    // around 200, so these margins are over four times as wide and still tell 100 from 200.
    EXPECT_NEAR(seen[100], 200, 50);
    EXPECT_NEAR(seen[150], 200, 50);
    EXPECT_NEAR(seen[125], 100, 40);
}

TEST_F(MysteryTest, PointsShowUnderShipThenVanish) {
    gs.soundOn = 0;
    gs.shotCounter = 0;  // 300: three digits after the sign blank
    struct Case {
        int shipX, textColumn;
    };
    // The text column is the whole part of shipX / 8, plus 1: 100 / 8 gives 12, so column 13, and
    // 265 / 8 gives 33, so column 34.
    for (const Case k : {Case{10, 2}, Case{265, 34}, Case{100, 13}}) {
        SCOPED_TRACE(k.shipX);
        const std::vector<int> lit = hitShipAt(k.shipX);
        EXPECT_EQ(gs.shipTextColumn, k.textColumn);
        // The first column holds the sign blank and stays dark. Only the three digits are lit, so
        // the ship itself is already gone at that moment.
        EXPECT_EQ(lit, (std::vector<int>{k.textColumn + 1, k.textColumn + 2, k.textColumn + 3}));
        EXPECT_EQ(litPixels(0, 9, 319, 40), 0);  // ship and points gone; the score stays
        EXPECT_EQ(gs.shipFlying, 0);
        EXPECT_EQ(gs.missileGone, 1);
    }
}

TEST_F(MysteryTest, HitSoundsAlarmOrPausesSilently) {
    gs.shotCounter = 2;
    const float clockBefore = machine().clock();
    gs.soundOn = 0;
    hitShipAt(100);
    EXPECT_TRUE(tones().empty());
    // The small allowance covers rounding in the clock, which is read as a float.
    EXPECT_GE(machine().clock() - clockBefore, 0.4f - 0.01f);

    gs.soundOn = 1;
    const platform::GameTime start = machine().now();
    hitShipAt(100);
    // The silent hit added no tones, so the list holds this alarm alone: 120 pairs of 900 and 100
    // Hz, 24 ticks in all.
    ASSERT_EQ(tones().size(), 240u);
    for (std::size_t i = 0; i < tones().size(); ++i) {
        EXPECT_EQ(tones()[i].frequency_hz, i % 2 == 0 ? 900 : 100);
        EXPECT_FLOAT_EQ(tones()[i].duration_ticks, 0.1f);
    }
    // At most a queue's worth of tones may still be waiting when play resumes.
    const double queuedTicks = 0.1 * (240 - 2 * platform::Machine::kToneQueueCapacity);
    EXPECT_GE(machine().now() - start, platform::ticksToGameTime(queuedTicks));
}

}  // namespace
}  // namespace vex::test
