// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scoreboard/scoreboard.h"

#include "game/sound/sound_effects.h"
#include "game/sound/timing.h"
#include "game/state/game_state.h"

namespace vex {
namespace {

// Keeps the scores and spare bases on the screen in step with gs, and awards the bonus base.
// showScore prints the current player's score, raises the high score once it is passed, and on a
// bonus calls showLives to redraw the bases. Neither draws anything in demo mode.
constexpr int kScoreRow = 1;
constexpr int kHighScoreColumn = 20;
// Compared with >, so 1500 is the first score that earns the bonus.
constexpr int kBonusAbove = 1499;
constexpr int kBlinks = 5;
constexpr float kBlinkHalf_s = 0.15f;

void printScoreAt(int column, int value) {
    pc().locate(kScoreRow, column);
    pc().printUsing6(value);
}

}  // namespace

void showScore() {
    if (gs.demoMode == 1) return;
    pc().textColour(gs.scoreColour);
    const int column = gs.currentPlayer == 1 ? 7 : 35;
    if (gs.blinkScore == 1) {
        for (int i = 0; i < kBlinks; ++i) {
            printScoreAt(column, gs.score);
            delaySeconds(kBlinkHalf_s);
            pc().locate(kScoreRow, column);
            pc().print("      ", false);
            delaySeconds(kBlinkHalf_s);
        }
    }
    // Also ends the blinking, whose last step leaves the field blank.
    printScoreAt(column, gs.score);
    if (gs.highScore < gs.score) {
        pc().textColour(gs.highScoreColour);
        gs.highScore = gs.score;
        printScoreAt(kHighScoreColumn, gs.highScore);
    }
    if (gs.bonusAwarded == 0 && gs.demoMode == 0 && gs.score > kBonusAbove) {
        gs.livesLeft = static_cast<i16>(gs.livesLeft + 1);
        showLives();
        // Keeps later calls from awarding the base again while the score stays above the limit.
        gs.bonusAwarded = 1;
        soundBonusBase();
    }
}

void showLives() {
    if (gs.demoMode != 0) return;
    pc().textColour(gs.livesColour);
    pc().locate(25, 1);
    pc().printNumber(gs.livesLeft, false);
    // The row is wiped first because XOR over a base already there would erase it.
    pc().filledBox(26, 190, 319, 199, 0);
    int x = 26;
    // One base fewer than livesLeft is drawn: 3 lives put images at x = 26 and 43.
    for (int k = 1; k <= gs.livesLeft - 1; ++k) {
        pc().putImage(x, 191, gs.images.baseImage, platform::PutAction::Xor);
        x += 17;
    }
}

}  // namespace vex
