// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/flow/game_flow.h"
#include "game/formation/formation.h"
#include "support/play_fixture.h"

namespace vex::test {
namespace {

// Tests hitAlien() on its own, without a march pass around it. Each test starts from a new
// one-player game, shapes the shared state gs where needed, names the struck cell through kill(),
// and then reads the outcome from gs and from the pixels on the machine's screen. keepOnly()
// rewrites the grid and its counts but neither the screen nor the extents, so a test that needs
// matching extents sets them itself.
class AlienHitTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        startOnePlayerGame();
    }
    void kill(int c, int r) {
        gs.hitColumn = static_cast<i16>(c);
        gs.hitRow = static_cast<i16>(r);
        hitAlien();
    }
    // Leaves alive only the cells for which keep(c, r) holds, with counts to match.
    template <typename Keep>
    void keepOnly(Keep keep) {
        // There are 11 * 5 = 55 cells, so killCount ends at 55 minus the aliens kept; keeping two
        // gives 53.
        gs.killCount = 0;
        gs.columnCounts.fill(0);
        gs.rowCounts.fill(0);
        for (int c = 1; c <= 11; ++c)
            for (int r = 1; r <= 5; ++r) {
                gs.alienGrid[c][r] = keep(c, r) ? 1 : 0;
                if (gs.alienGrid[c][r] == 1) {
                    ++gs.columnCounts[c];
                    ++gs.rowCounts[r];
                } else {
                    ++gs.killCount;
                }
            }
    }
};

TEST_F(AlienHitTest, EachRowScoresItsPointsAndBlanksTheAlien) {
    // Rows count from 1, so index 0 is a filler. The five values add up to 90, the high score
    // expected at the end.
    const int expected[6] = {0, 30, 20, 20, 10, 10};
    for (int r = 1; r <= 5; ++r) {
        SCOPED_TRACE(r);
        const i16 before = gs.score;
        const int x = gs.formationX + gs.columnOffsets[4];
        const int y = gs.formationY + gs.rowOffsets[r];
        // Both corners are inclusive, so the box is 14 by 8 pixels. All 112 must be lit before the
        // kill, or the zero count afterwards would prove nothing.
        ASSERT_EQ(litPixels(x, y, x + 13, y + 7), 14 * 8);
        kill(4, r);
        EXPECT_EQ(gs.score - before, expected[r]);
        EXPECT_EQ(gs.alienGrid[4][r], 0);
        EXPECT_EQ(gs.rowCounts[r], 10);
        EXPECT_EQ(litPixels(x, y, x + 13, y + 7), 0) << "alien or star left on screen";
        EXPECT_EQ(gs.missileGone, 1);
    }
    EXPECT_EQ(gs.killCount, 5);
    EXPECT_EQ(gs.columnCounts[4], 0);
    EXPECT_EQ(gs.highScore, 90);
}

TEST_F(AlienHitTest, ExtentsSkipEveryEmptyLineAtOnce) {
    struct Case {
        const char* name;
        int c, r;  // the last alien of an outer line
        int left, right, top, bottom;
    };
    const Case cases[] = {
        {"left", 1, 3, 4, 11, 1, 5},
        {"right", 11, 3, 1, 8, 1, 5},
        {"top", 6, 1, 1, 11, 4, 5},
        {"bottom", 6, 5, 1, 11, 1, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one gs and keepOnly() leaves the extents alone, so what the previous
        // case shrank must be widened again.
        gs.leftColumn = 1, gs.rightColumn = 11, gs.topRow = 1, gs.bottomRow = 5;
        // The named line holds one alien, the two next to it inside are already empty.
        keepOnly([&](int c, int r) {
            // For "left", column 1 keeps row 3 alone and columns 2 and 3 are empty, so killing (1,
            // 3) must take leftColumn from 1 straight to 4 while the other three extents stay.
            if (std::string(k.name) == "left") return c == 1 ? r == 3 : c >= 4;
            if (std::string(k.name) == "right") return c == 11 ? r == 3 : c <= 8;
            if (std::string(k.name) == "top") return r == 1 ? c == 6 : r >= 4;
            return r == 5 ? c == 6 : r <= 2;
        });
        kill(k.c, k.r);
        EXPECT_EQ(gs.leftColumn, k.left);
        EXPECT_EQ(gs.rightColumn, k.right);
        EXPECT_EQ(gs.topRow, k.top);
        EXPECT_EQ(gs.bottomRow, k.bottom);
    }
}

TEST_F(AlienHitTest, The54thKillLeavesTheExtentsOnTheLastAlien) {
    keepOnly([](int c, int r) { return (c == 2 && r == 2) || (c == 9 && r == 4); });
    ASSERT_EQ(gs.killCount, 53);
    kill(2, 2);
    EXPECT_EQ(gs.killCount, 54);
    EXPECT_EQ(gs.leftColumn, 9);
    EXPECT_EQ(gs.rightColumn, 9);
    EXPECT_EQ(gs.topRow, 4);
    EXPECT_EQ(gs.bottomRow, 4);
}

TEST_F(AlienHitTest, The55thKillClearsTheWaveAndEndsThePass) {
    keepOnly([](int c, int r) { return c == 9 && r == 4; });
    gs.leftColumn = gs.rightColumn = 9;
    gs.topRow = gs.bottomRow = 4;
    // The base elsewhere; it must come back to 10.
    machine().putImage(10, 176, gs.images.baseImage, platform::PutAction::Xor);
    // The Xor draw at 10 took away the base already standing there, so this one leaves a single
    // base on screen, at the x that baseX and prevBaseX get next.
    machine().putImage(120, 176, gs.images.baseImage, platform::PutAction::Xor);
    gs.baseX = gs.prevBaseX = 120;
    gs.bombActive[3] = 1, gs.bombX[3] = 80, gs.bombY[3] = 120;
    machine().putImage(80, 120, gs.images.bombImage, platform::PutAction::Xor);
    gs.shipFlying = 1;
    machine().filledBox(32, 150, 48, 165, 0);  // a shield shot away
    const double t0 = seconds();
    const i16 waveY = gs.waveStartY;

    kill(9, 4);

    EXPECT_GE(seconds() - t0, 2.0) << "the 2-second pause";
    EXPECT_EQ(gs.score, 10);
    EXPECT_EQ(gs.killCount, 0);
    EXPECT_EQ(gs.waveStartY, waveY + 15);
    EXPECT_EQ(gs.waveRestart, 0);
    EXPECT_EQ(gs.shipFlying, 0);
    EXPECT_EQ(gs.bombActive[3], 0);
    EXPECT_EQ(gs.baseX, 10);
    EXPECT_EQ(pixelsOf(kBaseColour, 10, 176, 23, 184), 14 * 9);
    EXPECT_EQ(pixelsOf(kShieldColour, 32, 150, 48, 165), 17 * 16);
    EXPECT_EQ(litPixels(80, 120, 81, 124), 0) << "bomb left behind";
    EXPECT_TRUE(machine().timerArmed());
    // The new formation in frame A, and the calling pass's counters at its end.
    EXPECT_EQ(gs.frameFlag, -1);
    // In the march tests flag 1 goes with frame A once a pass is over. Here the flag is still -1,
    // because the flip at the end of the calling pass will turn it to 1.
    EXPECT_TRUE(formationShows(true));
    EXPECT_EQ(gs.marchRow, 1);
    EXPECT_EQ(gs.marchColumn, 11);
}

TEST_F(AlienHitTest, ScoreStopsAt32767) {
    // A row 1 alien adds 30, and 32760 + 30 = 32790 is past 32767, the largest i16.
    gs.score = 32760;
    gs.highScore = 32000;
    kill(5, 1);
    EXPECT_EQ(gs.score, 32767);
    EXPECT_EQ(gs.highScore, 32767);
}

}  // namespace
}  // namespace vex::test
