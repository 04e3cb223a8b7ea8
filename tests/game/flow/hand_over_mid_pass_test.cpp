// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/flow/game_flow.h"
#include "game/formation/formation.h"
#include "support/play_fixture.h"

namespace vex::test {
namespace {

class HandOverMidPassTest : public PlayTest {};

// A bomb reaching the base at the first cell of a pass hands the turn to player 2. The
// hand-over redraws player 2's formation in frame A, the pass in progress stops after that
// cell, and its closing flip leaves the flag telling the truth for player 2's first pass.
TEST_F(HandOverMidPassTest, BaseHitEndsThePassAndTheNextPassMarchesTheOtherFormation) {
    startChoice(2);
    setUpWaveAndTurn();
    gs.frameFlag = 1;
    gs.bombVisits = 1;
    // Player 1's formation stands elsewhere, so player 2's must come back at its own place.
    placeFormation(60, 45);
    gs.formationY = 45;
    // A bomb just above the base's tip: the first visit of the pass makes it hit.
    gs.bombActive[1] = 1;
    gs.bombX[1] = 16;
    gs.bombY[1] = 170;
    machine().putImage(16, 170, gs.images.bombImage, platform::PutAction::Xor);
    gs.bombColumn = 0;

    runGameTick();

    EXPECT_EQ(gs.currentPlayer, 2);
    EXPECT_EQ(gs.waitingPlayer.livesLeft, 2);
    EXPECT_EQ(gs.formationX, 30);
    EXPECT_EQ(gs.formationY, 45);
    EXPECT_EQ(gs.frameFlag, 1);
    EXPECT_TRUE(formationShows(true));
    runGameTick();
    EXPECT_TRUE(formationShows(false)) << "player 2's first pass swaps every alien";
    EXPECT_EQ(gs.formationX, 30 + gs.marchStepSize);
}

}  // namespace
}  // namespace vex::test
