// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scoreboard/scoreboard.h"
#include "support/play_fixture.h"

namespace vex::test {
namespace {

// Checks what showScore and showLives leave on the screen and in the shared game state gs. SetUp
// starts a one-player game, then each test sets gs fields by hand, calls one or both functions,
// and reads back text cells, pixels or gs itself. Both functions depend on gs.demoMode, so a test
// that wants output needs it at 0.
class ScoreboardTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        startOnePlayerGame();
    }
    // An icon fills 14 by 9 pixels, so 378 pixels count as 3; the division drops a partly drawn
    // one.
    int icons() const { return pixelsOf(kBaseColour, 26, 191, 319, 199) / (14 * 9); }
};

TEST_F(ScoreboardTest, BonusBaseAtExactly1500AndOncePerPlayer) {
    struct Case {
        int score;
        int bonusAwarded;
        int demoMode;
        int livesAfter;
    };
    const Case cases[] = {
        {1499, 0, 0, 3}, {1500, 0, 0, 4}, {1500, 1, 0, 3}, {1500, 0, 1, 3}, {32767, 0, 0, 4},
    };
    // The cases share one game, so going from 4 lives back to 3 also checks that showLives removes
    // the extra icon.
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "score " << k.score << " awarded " << k.bonusAwarded
                                          << " demo " << k.demoMode);
        gs.livesLeft = 3;
        gs.score = static_cast<i16>(k.score);
        gs.bonusAwarded = static_cast<i16>(k.bonusAwarded);
        gs.demoMode = static_cast<i16>(k.demoMode);
        showScore();
        EXPECT_EQ(gs.livesLeft, k.livesAfter);
        // The flag ends at 1 if this call gave the base or it was already set; the demo case
        // leaves it 0.
        EXPECT_EQ(gs.bonusAwarded, k.livesAfter == 4 || k.bonusAwarded == 1 ? 1 : 0);
        gs.demoMode = 0;
        showLives();
        EXPECT_EQ(icons(), gs.livesLeft - 1);
    }
}

TEST_F(ScoreboardTest, ScoresAndLivesOnTheTextRows) {
    gs.highScore = 250;
    gs.score = 250;
    showScore();
    EXPECT_EQ(textAt(1, 7, 6), "   250");
    EXPECT_EQ(textAt(1, 20, 6), "      ") << "an equal score leaves the high score alone";
    gs.score = 1234;
    gs.currentPlayer = 2;
    gs.bonusAwarded = 1;
    showScore();
    EXPECT_EQ(textAt(1, 35, 6), "  1234");
    EXPECT_EQ(textAt(1, 20, 6), "  1234");
    EXPECT_EQ(gs.highScore, 1234);
    gs.livesLeft = 4;
    showLives();
    EXPECT_EQ(textAt(25, 1, 3), " 4 ");
    for (int x : {26, 43, 60}) EXPECT_EQ(pixelsOf(kBaseColour, x, 191, x + 13, 199), 14 * 9);
    EXPECT_EQ(icons(), 3);
}

TEST_F(ScoreboardTest, DemoGameShowsNothing) {
    gs.demoMode = 1;
    gs.score = 900;
    gs.livesLeft = 1;
    const auto before = pixels(0, 0, 319, 199);
    showScore();
    showLives();
    EXPECT_EQ(pixels(0, 0, 319, 199), before);
    EXPECT_EQ(gs.highScore, 0);
}

TEST_F(ScoreboardTest, HandOverBlinkTakesOneAndAHalfSecondsOfGameTime) {
    gs.score = 70;
    gs.blinkScore = 1;
    const double t0 = seconds();
    showScore();
    const double took = seconds() - t0;
    // Ten waits of 0.15 s, each ending on a clock tick.
    EXPECT_GE(took, 1.5);
    // Each wait may overrun by less than one tick, hence ten ticks of slack.
    EXPECT_LT(took, 1.5 + 10 * platform::kTickDuration_s);
    EXPECT_EQ(textAt(1, 7, 6), "    70");
}

}  // namespace
}  // namespace vex::test
