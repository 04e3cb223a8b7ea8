// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/flow/game_flow.h"
#include "game/formation/formation.h"
#include "support/play_fixture.h"

namespace vex::test {
namespace {

using platform::LatchByte;

class MarchTest : public PlayTest {};

TEST_F(MarchTest, FreshWaveTurnsAtTheRightEdgeOnThe14thPassWithStep4) {
    gs.marchStepSize = 4;
    startOnePlayerGame();
    for (int pass = 1; pass <= 13; ++pass) {
        runGameTick();
        ASSERT_EQ(gs.formationX, 30 + 4 * pass);
        ASSERT_EQ(gs.formationY, 45);
        ASSERT_EQ(gs.marchStep, 4);
        // Each pass swaps every alien to the other frame and the flag follows the screen.
        ASSERT_EQ(gs.frameFlag, pass % 2 == 1 ? -1 : 1);
        ASSERT_TRUE(formationShows(gs.frameFlag == 1)) << "after pass " << pass;
    }
    runGameTick();
    EXPECT_EQ(gs.formationX, 86) << "the crossing step stands";
    EXPECT_EQ(gs.formationY, 52);
    EXPECT_EQ(gs.marchStep, -4);
    EXPECT_TRUE(formationShows(gs.frameFlag == 1)) << "drawn at the crossed x, 7 lower";
    runGameTick();
    EXPECT_EQ(gs.formationX, 82);
    EXPECT_EQ(gs.formationY, 52);
}

TEST_F(MarchTest, LeftEdgeTurnsWhenColumnOneReachesSixteen) {
    startOnePlayerGame();
    placeFormation(19, 45);
    gs.marchStep = gs.leftwardStep;  // -3: 16 is the first x at the limit
    runGameTick();
    EXPECT_EQ(gs.formationX, 16);
    EXPECT_EQ(gs.formationY, 52);
    EXPECT_EQ(gs.marchStep, 3);
}

// A kill at the first cell of a pass; the held right arrow moves the base one pixel per poll,
// so the base's travel counts the cells the pass visited.
TEST_F(MarchTest, AKillMidPassShrinksOnlyTheLaterRowsAndNeverTheRowBound) {
    struct Case {
        const char* name;
        int c, r;  // the only living alien of its outer line
        int cellsVisited;
    };
    const Case cases[] = {
        {"right column emptied in row 5: rows 4..1 stop at column 10", 11, 4, 11 + 4 * 10},
        {"top row emptied: the old top row is still visited", 6, 1, 55},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();  // a fresh machine and GameState per case
        startOnePlayerGame();
        for (int c = 1; c <= 11; ++c)
            for (int r = 1; r <= 5; ++r) {
                const bool onLine = k.c == 11 ? c == 11 : r == 1;
                if (onLine && !(c == k.c && r == k.r)) {
                    gs.alienGrid[c][r] = 0;
                    --gs.columnCounts[c];
                    --gs.rowCounts[r];
                    ++gs.killCount;
                }
            }
        placeFormation(30, 45);
        // The missile sits on the alien; after the step of 3 its tip maps to that cell.
        gs.missileGone = 0;
        gs.missileX = static_cast<i16>(30 + gs.columnOffsets[k.c] + 5);
        gs.missileY = static_cast<i16>(45 + gs.rowOffsets[k.r] + 2);
        machine().putImage(gs.missileX, gs.missileY, gs.images.missileImage,
                           platform::PutAction::Xor);
        machine().writeLatch(LatchByte::ArrowBits, 1);

        runGameTick();

        EXPECT_EQ(gs.alienGrid[k.c][k.r], 0) << "killed at the first cell";
        EXPECT_EQ(gs.baseX - 10, k.cellsVisited);
    }
}

TEST_F(MarchTest, QuitMidPassEndsTheGameButFinishesThePass) {
    startChoice(2);  // a waiting second player must not take over
    setUpWaveAndTurn();
    gs.frameFlag = 1;
    machine().writeLatch(LatchByte::QuitRequest, 1);
    runGameTick();
    EXPECT_EQ(gs.livesLeft, 0);
    EXPECT_EQ(gs.playerCount, 1);
    EXPECT_EQ(machine().latch(LatchByte::QuitRequest), 0);
    EXPECT_EQ(gs.frameFlag, -1);
    EXPECT_TRUE(formationShows(false)) << "every alien was still moved after the quit";
}

TEST_F(MarchTest, LandingInAOnePlayerGameEndsItWithoutAPass) {
    startOnePlayerGame();
    placeFormation(82, 95);  // the next pass crosses the right limit and drops to 102
    gs.soundOn = 1;
    const double t0 = seconds();
    const std::size_t tones0 = machine().toneLog().size();
    runGameTick();
    EXPECT_EQ(gs.livesLeft, 0);
    EXPECT_GE(seconds() - t0, 1.1 - platform::kTickDuration_s) << "the pause ends on a tick";
    // 150 Hz tick, 176 falling tones and the 146 Hz close; no 40 Hz tick.
    ASSERT_EQ(machine().toneLog().size() - tones0, 1u + 176u + 1u);
    EXPECT_EQ(machine().toneLog().back().frequency_hz, 146);
    EXPECT_EQ(gs.frameFlag, 1) << "no pass, no flip";
    for (int c = 1; c <= 11; ++c)
        for (int r = 1; r <= 5; ++r) EXPECT_EQ(gs.alienGrid[c][r], 0);
    // Not redrawn where it landed.
    EXPECT_EQ(pixelsOf(k10B, 0, 102 + 65, 319, 102 + 72), 0);
}

TEST_F(MarchTest, NoLandingOnASidewaysPass) {
    startOnePlayerGame();
    placeFormation(40, 110);  // lowest row far below the ground test, but no drop this pass
    runGameTick();
    EXPECT_EQ(gs.livesLeft, 3);
}

// The landing exit flips the flag after a hand-over, so the other player's first pass
// erases the frame A that the hand-over drew.
TEST_F(MarchTest, LandingEndsOnlyTheCurrentPlayersGame) {
    startChoice(2);
    setUpWaveAndTurn();
    gs.frameFlag = 1;
    ASSERT_EQ(gs.currentPlayer, 1);
    placeFormation(82, 95);
    runGameTick();
    EXPECT_EQ(gs.playerCount, 1);
    EXPECT_EQ(gs.currentPlayer, 2);
    EXPECT_EQ(gs.livesLeft, 3);
    EXPECT_EQ(gs.waitingPlayer.livesLeft, 0);
    EXPECT_EQ(gs.formationX, 30);
    EXPECT_EQ(gs.formationY, 45);
    EXPECT_EQ(gs.frameFlag, 1);
    EXPECT_TRUE(formationShows(true));
    runGameTick();
    EXPECT_TRUE(formationShows(false)) << "player 2's first pass";
}

}  // namespace
}  // namespace vex::test
