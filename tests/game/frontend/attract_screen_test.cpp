// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>

#include "frontend_fixture.h"
#include "game/frontend/frontend.h"
#include "game/graphics/graphics.h"
#include "platform/host.h"

namespace vex::test {
namespace {

using platform::KeyboardMode;
using platform::MouseButton;

// Runs the attract screen against a scripted clock. showAttractScreen() blocks until the demo game
// is set up, a player starts a game or Esc ends the program, so a test must queue its key taps,
// button events and screen checks before calling runAttract(). Checks made while the screen runs
// sit in atSeconds() callbacks and pass their findings out through local variables; the final
// state is read from gs and the machine afterwards.
class AttractScreenTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        useAdapter(1);
    }
    // Adapters 0, 1 and 2 are CGA, EGA and VGA, as in the hardware menu. The choice and the speed
    // letter go in before applyHardwareProfile(), which takes no arguments.
    void useAdapter(int adapter) {
        gs.adapterChoice = static_cast<i16>(adapter);
        gs.speedLetter = "m";
        applyHardwareProfile();
        gs.savedSoundOn = 1;
        // Drawn from column 18, the seven letters put the N in column 24 (18 + 6), the cell of row
        // 8 that the tests probe.
        gs.titleText = "VEXARON";
    }
    // Runs the attract screen; true if it ended the program.
    bool runAttract() { return endsProgram(showAttractScreen); }
    bool letterCellIsTitleN() { return cellShows(machine(), 8, 24, 'N', 14); }
};

// No input is queued, so the animation plays to its end and the screen returns with the demo game
// set up.
TEST_F(AttractScreenTest, AnimationRunsToTheDemoGameAndLeavesTheTitleIntact) {
    // Sound and score start out nonzero so that the zeros expected after the run show a real
    // reset.
    gs.soundOn = 1;
    gs.score = 990;
    bool flippedEarly = false;
    bool promptDoubledEarly = false;
    bool promptBlankedLate = false;
    atSeconds(1.0, [&](platform::HostPort& m) {
        flippedEarly = !cellShows(m, 8, 24, 'N', 14);
        // The prompt proper starts in column 8; the extra P stands in column 7, the cell that must
        // be blank at 14 seconds.
        promptDoubledEarly = textShows(m, 22, 7, "PPRESS", gs.promptColour);
    });
    atSeconds(14.0, [&](platform::HostPort& m) {
        promptBlankedLate =
            cellShows(m, 22, 7, ' ', 0) && textShows(m, 22, 8, "PRESS", gs.promptColour);
    });
    EXPECT_FALSE(runAttract());

    EXPECT_TRUE(flippedEarly) << "the title's last letter stands upside down at first";
    EXPECT_TRUE(promptDoubledEarly);
    EXPECT_TRUE(promptBlankedLate) << "the bomb blanks the doubled letter";
    EXPECT_EQ(gs.demoMode, 1);
    EXPECT_EQ(gs.livesLeft, 1);
    EXPECT_EQ(gs.playerCount, 1);
    EXPECT_EQ(gs.soundOn, 0);
    EXPECT_EQ(gs.score, 0);
    EXPECT_EQ(gs.newGame, 1);
    EXPECT_EQ(gs.waveStartY, 30);
    EXPECT_EQ(gs.currentPlayer, 1);
    EXPECT_EQ(machine().keyboardMode(), KeyboardMode::System);
    // The waits add up to about 27 s; the clock's ticks and the drawing come on top.
    EXPECT_GT(nowSeconds(), 27.0);
    EXPECT_LT(nowSeconds(), 36.0);

    EXPECT_TRUE(textShows(machine(), 8, 18, "VEXARON", 14));
    EXPECT_TRUE(textShows(machine(), 22, 8, "PRESS (1) OR (2) PLAYERS", gs.promptColour));
    // Nothing of the two aliens is left: rows 2 to 3 and 7 to 8 right of the title are empty.
    for (int y = 15; y < 24; ++y) {
        // ASSERT stops at the first lit pixel, which keeps one leftover picture from reporting
        // hundreds of failures.
        for (int x = 0; x < 320; ++x) ASSERT_EQ(machine().pixelAt(x, y), 0) << x << "," << y;
    }
    for (int y = 55; y < 64; ++y) {
        // Column 24 covers x 184 to 191, so 192 is the first pixel right of the title.
        for (int x = 192; x < 320; ++x) ASSERT_EQ(machine().pixelAt(x, y), 0) << x << "," << y;
    }
}

TEST_F(AttractScreenTest, ShowsTheTextsAndThePointsTable) {
    gs.highScore = 1500;
    bool checked = false;
    atSeconds(0.5, [&](platform::HostPort& m) {
        // Without this flag the test would pass even if the callback never ran, since all the
        // expectations on the screen are inside it.
        checked = true;
        EXPECT_TRUE(textShows(m, 1, 1, "SCORE=", gs.labelColour));
        EXPECT_TRUE(textShows(m, 1, 29, "SCORE=", gs.labelColour));
        EXPECT_TRUE(textShows(m, 1, 15, "HIGH=", gs.highScoreColour));
        // The number is right-aligned in six columns, directly after the five characters of
        // "HIGH=" in columns 15 to 19.
        EXPECT_TRUE(textShows(m, 1, 20, "  1500", gs.highScoreColour));
        EXPECT_TRUE(textShows(m, 12, 18, "=? MYSTERY", gs.tableColour));
        EXPECT_TRUE(textShows(m, 14, 18, "=30 POINTS", gs.tableColour));
        EXPECT_TRUE(textShows(m, 16, 18, "=20 POINTS", gs.tableColour));
        EXPECT_TRUE(textShows(m, 18, 18, "=10 POINTS", gs.tableColour));
        EXPECT_TRUE(textShows(m, 24, 14, "ESC TO QUIT", gs.quitHintColour));
        EXPECT_TRUE(textShows(m, 5, 10, "BY - ", gs.creditColour));
        // Six letters only: at half a second the N is still upside down, which the next check
        // confirms.
        EXPECT_TRUE(textShows(m, 8, 18, "VEXARO", 14));
        EXPECT_FALSE(cellShows(m, 8, 24, 'N', 14));
        // The four pictures stand left of their lines.
        for (int y : {86, 103, 119, 135}) {
            int lit = 0;
            for (int yy = y; yy < y + 8; ++yy) {
                // The x range 104 to 135 is text columns 14 to 17, ending just before the texts in
                // column 18. Any lit pixel counts; the shape of the picture is not compared.
                for (int x = 104; x < 136; ++x) lit += m.pixelAt(x, yy) != 0;
            }
            EXPECT_GT(lit, 0) << "picture at y " << y;
        }
    });
    // Starting a game ends the screen early, so the test need not sit through the whole animation.
    tapAt(1.0, kOne);
    EXPECT_FALSE(runAttract());
    EXPECT_TRUE(checked);
}

TEST_F(AttractScreenTest, NoHighScoreNumberWhenItIsZero) {
    bool blank = false;
    atSeconds(0.5, [&](platform::HostPort& m) {
        // Set to true here and not at the declaration, so that a callback that never runs fails
        // the test. The box is columns 20 to 26 of row 1.
        blank = true;
        for (int x = 152; x < 208; ++x) {
            for (int y = 0; y < 8; ++y) blank = blank && m.pixelAt(x, y) == 0;
        }
    });
    tapAt(1.0, kOne);
    EXPECT_FALSE(runAttract());
    EXPECT_TRUE(blank);
}

// One way to start a game. The input function gets the test itself, because the calls that queue
// events are its members; pressedAt repeats the time of the press for the check on how fast the
// screen returns.
struct StartRun {
    const char* name;
    std::function<void(AttractScreenTest&)> input;
    double pressedAt;
    int players;
};

TEST_F(AttractScreenTest, OneOrTwoOrAButtonStartsARealGameAtOnce) {
    const std::vector<StartRun> runs = {
        {"key 1 in phase 1", [](AttractScreenTest& t) { t.tapAt(3.0, kOne); }, 3.0, 1},
        {"key 2 during the bomb", [](AttractScreenTest& t) { t.tapAt(10.0, kTwo); }, 10.0, 2},
        {"key 2 in phase 3", [](AttractScreenTest& t) { t.tapAt(18.5, kTwo); }, 18.5, 2},
        // Held longer than one animation step, so that a poll sees it.
        {"left button",
         [](AttractScreenTest& t) {
             t.buttonAt(5.0, MouseButton::Left, true);
             t.buttonAt(5.3, MouseButton::Left, false);
         },
         5.0, 1},
        {"right button",
         [](AttractScreenTest& t) {
             t.buttonAt(5.0, MouseButton::Right, true);
             t.buttonAt(5.3, MouseButton::Right, false);
         },
         5.0, 2},
        // A tap: press and release reach the machine together.
        {"left tap",
         [](AttractScreenTest& t) {
             // With both events at the same moment, a poll of the button state finds nothing held,
             // so the press itself has to be remembered.
             t.buttonAt(5.0, MouseButton::Left, true);
             t.buttonAt(5.0, MouseButton::Left, false);
         },
         5.0, 1},
        {"right tap in phase 3",
         [](AttractScreenTest& t) {
             t.buttonAt(18.5, MouseButton::Right, true);
             t.buttonAt(18.5, MouseButton::Right, false);
         },
         18.5, 2},
    };
    for (const StartRun& run : runs) {
        SCOPED_TRACE(run.name);
        // This replaces the host that holds the script, so it must come before run.input() queues
        // anything.
        restartWithMouse();
        // A used-up second player, so that the 3 lives and score 0 expected below must come from
        // the start of the new game, with one player as well as two.
        gs.waitingPlayer.score = 700;
        gs.waitingPlayer.livesLeft = 0;
        run.input(*this);
        EXPECT_FALSE(runAttract());
        EXPECT_EQ(gs.startChosen, 1);
        EXPECT_EQ(gs.playerCount, run.players);
        EXPECT_EQ(gs.demoMode, 0);
        EXPECT_EQ(gs.livesLeft, 3);
        EXPECT_EQ(gs.waitingPlayer.livesLeft, 3);
        EXPECT_EQ(gs.waitingPlayer.score, 0);
        EXPECT_EQ(gs.soundOn, 1);
        EXPECT_EQ(machine().keyboardMode(), KeyboardMode::Game);
        EXPECT_GE(nowSeconds(), run.pressedAt);
        // The pair of bounds rules out a start before the input and one that waits for the current
        // phase to finish.
        EXPECT_LT(nowSeconds(), run.pressedAt + 0.5);
    }
}

TEST_F(AttractScreenTest, BothButtonsSelectNothing) {
    machine().setMousePresent(true);
    gs.mousePresent = 1;
    buttonAt(2.0, MouseButton::Left, true);
    buttonAt(2.0, MouseButton::Right, true);
    buttonAt(3.0, MouseButton::Left, false);
    buttonAt(3.0, MouseButton::Right, false);
    tapAt(4.0, kTwo);
    EXPECT_FALSE(runAttract());
    // The time is the real proof: the right button would also have chosen two players, but before
    // the key at 4.0.
    EXPECT_GE(nowSeconds(), 4.0);
    EXPECT_EQ(gs.playerCount, 2);
}

TEST_F(AttractScreenTest, EscapeEndsTheProgramMidAnimation) {
    tapAt(6.0, kEsc);
    EXPECT_TRUE(runAttract());
    // Esc comes at 6.0, so the animation has 0.3 s to notice it.
    EXPECT_LT(nowSeconds(), 6.3);
}

TEST_F(AttractScreenTest, BCyclesTheBackgroundOnEgaAndCga) {
    for (int adapter : {0, 1, 2}) {
        SCOPED_TRACE(adapter);
        TearDown();
        SetUp();
        host_ = TestHost{};
        // SetUp() has already chosen adapter 1, so the adapter of this case must be set after it.
        useAdapter(adapter);
        // From 14 the first B gives 15 and the second wraps to 0, so two taps cover both the step
        // and the wrap.
        gs.backgroundIndex = 14;
        const std::uint32_t before = machine().displayPalette()[0];
        std::uint32_t afterOne = 0, afterTwo = 0;
        tapAt(1.0, kLowerB);
        atSeconds(1.5, [&](platform::HostPort& m) { afterOne = m.displayPalette()[0]; });
        tapAt(2.0, kUpperB);
        atSeconds(2.5, [&](platform::HostPort& m) { afterTwo = m.displayPalette()[0]; });
        tapAt(3.0, kOne);
        EXPECT_FALSE(runAttract());
        EXPECT_EQ(gs.backgroundIndex, 0) << "15 is followed by 0";
        if (adapter == 2) {
            // On VGA the index still moves on, but the displayed colour 0 must stay as it was.
            EXPECT_EQ(afterOne, before);
            EXPECT_EQ(afterTwo, before);
        } else {
            EXPECT_NE(afterOne, before);
            EXPECT_NE(afterTwo, afterOne);
        }
    }
}

}  // namespace
}  // namespace vex::test
