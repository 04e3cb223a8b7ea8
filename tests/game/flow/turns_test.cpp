// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <utility>
#include <vector>

#include "game/flow/game_flow.h"
#include "game/formation/formation.h"
#include "support/play_fixture.h"

namespace vex::test {
namespace {

// A hand-over exchanges the values in gs with those in gs.waitingPlayer. The tests take a snapshot
// with current() before startTurn and compare it afterwards with the waiting copy, or with gs once
// the player is back. The shields are compared as screen pixels, since they are not part of the
// snapshot.
class TurnsTest : public PlayTest {
  protected:
    // The per-player values as GameState holds them for the current player.
    static PlayerContext current() {
        // A field added to PlayerContext has to be copied here and compared in expectSame, or its
        // hand-over goes untested.
        PlayerContext p;
        p.livesLeft = gs.livesLeft;
        p.score = gs.score;
        p.bonusAwarded = gs.bonusAwarded;
        p.killCount = gs.killCount;
        p.shotCounter = gs.shotCounter;
        p.waveStartY = gs.waveStartY;
        p.formationX = gs.formationX;
        p.formationY = gs.formationY;
        p.marchStep = gs.marchStep;
        p.rightwardStep = gs.rightwardStep;
        p.leftwardStep = gs.leftwardStep;
        p.leftColumn = gs.leftColumn;
        p.rightColumn = gs.rightColumn;
        p.topRow = gs.topRow;
        p.bottomRow = gs.bottomRow;
        p.alienGrid = gs.alienGrid;
        p.columnCounts = gs.columnCounts;
        p.rowCounts = gs.rowCounts;
        return p;
    }
    static void expectSame(const PlayerContext& a, const PlayerContext& b) {
        // Turning each number into a double lets one loop compare the integers and the float
        // shotCounter, and name the field that differs.
        const std::vector<std::pair<const char*, std::pair<double, double>>> fields = {
            {"livesLeft", {a.livesLeft, b.livesLeft}},
            {"score", {a.score, b.score}},
            {"bonusAwarded", {a.bonusAwarded, b.bonusAwarded}},
            {"killCount", {a.killCount, b.killCount}},
            {"shotCounter", {a.shotCounter, b.shotCounter}},
            {"waveStartY", {a.waveStartY, b.waveStartY}},
            {"formationX", {a.formationX, b.formationX}},
            {"formationY", {a.formationY, b.formationY}},
            {"marchStep", {a.marchStep, b.marchStep}},
            {"rightwardStep", {a.rightwardStep, b.rightwardStep}},
            {"leftwardStep", {a.leftwardStep, b.leftwardStep}},
            {"leftColumn", {a.leftColumn, b.leftColumn}},
            {"rightColumn", {a.rightColumn, b.rightColumn}},
            {"topRow", {a.topRow, b.topRow}},
            {"bottomRow", {a.bottomRow, b.bottomRow}},
        };
        for (const auto& [name, values] : fields) EXPECT_EQ(values.first, values.second) << name;
        EXPECT_EQ(a.alienGrid, b.alienGrid);
        EXPECT_EQ(a.columnCounts, b.columnCounts);
        EXPECT_EQ(a.rowCounts, b.rowCounts);
    }
    void kill(int c, int r) {
        // hitAlien takes its target from hitColumn and hitRow, so both are set first.
        gs.hitColumn = static_cast<i16>(c);
        gs.hitRow = static_cast<i16>(r);
        hitAlien();
    }
    std::vector<std::uint8_t> shields() const { return pixels(32, 150, 258, 165); }
    // What stands at a text place one second from now (inside the next sleep).
    void readTextInOneSecond(int row, int column, int length, std::string& out) {
        // The reading is queued before the call that shows the message, because that call returns
        // only after its sleep is over. The string is held by reference and must live until the
        // event has run; the other arguments are copied.
        host().at(machine().now() + platform::kNanosPerSecond,
                  [this, row, column, length, &out](platform::HostPort&) {
                      out = textAt(row, column, length);
                  });
    }
};

TEST_F(TurnsTest, WavesStartAt45_60_75ThenAgainAt45) {
    startChoice(1);
    // The start moves down by 15 a wave and returns to 45 after 75.
    for (int expected : {45, 60, 75, 45, 60}) {
        setUpWave();
        EXPECT_EQ(gs.formationY, expected);
        EXPECT_EQ(gs.formationX, 30);
        EXPECT_EQ(gs.marchStep, gs.marchStepSize);
        EXPECT_EQ(gs.leftwardStep, -gs.marchStepSize);
        // Row 0 and column 12 lie just outside rows 1 to 5 and columns 1 to 11, so the march of a
        // new wave stands on no alien yet.
        EXPECT_EQ(gs.marchRow, 0);
        EXPECT_EQ(gs.marchColumn, 12);
        EXPECT_TRUE(formationShows(true));
        EXPECT_EQ(pixelsOf(kShieldColour, 32, 150, 258, 165), 4 * 17 * 16);
        EXPECT_EQ(pixelsOf(1, 1, 187, 290, 189), 290 * 3) << "ground line";
    }
}

TEST_F(TurnsTest, TwoPlayerHandOverAndBackRestoresEverything) {
    startChoice(2);
    setUpWave();
    EXPECT_EQ(litPixels(0, 8, 319, 186), 0) << "nothing drawn before the first turn";
    std::string ready;
    readTextInOneSecond(11, 12, 16, ready);
    startTurn();
    EXPECT_EQ(ready, "Ready Player One");
    EXPECT_EQ(gs.currentPlayer, 1);
    EXPECT_EQ(gs.newGame, 0);
    EXPECT_EQ(gs.frameFlag, -1);
    EXPECT_TRUE(formationShows(true));
    EXPECT_EQ(gs.marchRow, 0);
    EXPECT_EQ(gs.marchColumn, 12);

    // Player 1 plays: kills, a bitten shield, the bonus, a turned formation.
    kill(1, 1);
    kill(1, 2);
    kill(11, 5);
    // These values differ from those of a new game, so a field that isn't carried over shows up in
    // the comparison.
    gs.score = 1600;
    gs.bonusAwarded = 1;
    gs.shotCounter = 4.0f;
    gs.formationX = 52;
    gs.formationY = 66;
    gs.marchStep = gs.leftwardStep;
    machine().filledBox(40, 150, 42, 158, 0);
    gs.livesLeft = 2;  // a base lost
    // Taken before startTurn, which replaces the values in gs with player 2's.
    const PlayerContext player1 = current();
    const auto shields1 = shields();

    readTextInOneSecond(11, 12, 16, ready);
    startTurn();
    EXPECT_EQ(ready, "Ready Player Two");
    EXPECT_EQ(gs.currentPlayer, 2);
    EXPECT_EQ(gs.livesLeft, 3);
    EXPECT_EQ(gs.score, 0);
    EXPECT_EQ(gs.bonusAwarded, 0);
    EXPECT_EQ(gs.formationX, 30);
    EXPECT_EQ(gs.formationY, 45);
    EXPECT_EQ(gs.killCount, 0);
    EXPECT_EQ(pixelsOf(kShieldColour, 32, 150, 258, 165), 4 * 17 * 16) << "player 2's shields";
    EXPECT_TRUE(formationShows(true));
    EXPECT_EQ(textAt(1, 35, 6), "     0");
    expectSame(gs.waitingPlayer, player1);

    // Player 2 plays differently.
    kill(6, 3);
    gs.score = 20;
    gs.shotCounter = -2.0f;
    gs.formationX = 70;
    // Player 2's damage is in the third shield, x 172 to 188, while player 1's is in the first, x
    // 32 to 48, so the two pictures can't be mistaken for each other.
    machine().filledBox(180, 160, 186, 165, 0);
    gs.livesLeft = 2;
    const PlayerContext player2 = current();
    const auto shields2 = shields();

    startTurn();
    EXPECT_EQ(gs.currentPlayer, 1);
    expectSame(current(), player1);
    expectSame(gs.waitingPlayer, player2);
    EXPECT_EQ(shields(), shields1);
    // Index 2 stands for player 2 and 3 for the shield at x 172, the one damaged in that player's
    // turn.
    EXPECT_NE(gs.shieldStore[2][3].words, machine().capture(172, 150, 188, 165).words)
        << "player 1's shields are on screen, not player 2's";
    EXPECT_NE(shields1, shields2);
    EXPECT_TRUE(formationShows(true));
    EXPECT_EQ(gs.frameFlag, -1);
    EXPECT_EQ(gs.missileGone, 1);
    EXPECT_EQ(gs.baseX, 10);
    EXPECT_EQ(pixelsOf(kBaseColour, 10, 176, 23, 184), 14 * 9);
}

TEST_F(TurnsTest, LastBaseOfPlayerTwoShowsGameOverAndPlayerOnePlaysOnAlone) {
    startChoice(2);
    setUpWaveAndTurn();
    // These 2 lives wait with player 1 while player 2 plays, and come back in the check of
    // livesLeft after the game over message.
    gs.livesLeft = 2;
    startTurn();  // to player 2
    ASSERT_EQ(gs.currentPlayer, 2);
    gs.livesLeft = 0;
    std::string gameOver, who;
    // Both lines belong to the same message, so they are read at the same moment, one second into
    // its sleep.
    readTextInOneSecond(10, 15, 9, gameOver);
    readTextInOneSecond(12, 15, 10, who);
    const double t0 = seconds();
    startTurn();
    EXPECT_EQ(gameOver, "Game Over");
    EXPECT_EQ(who, "Player Two");
    EXPECT_GE(seconds() - t0, 6.0) << "game over and ready messages, 3 s each";
    EXPECT_EQ(gs.playerCount, 1);
    EXPECT_EQ(gs.currentPlayer, 1);
    EXPECT_EQ(gs.livesLeft, 2);
    // From now on a lost base takes the one-player path: no message, no pause.
    gs.livesLeft = 1;
    const double t1 = seconds();
    startTurn();
    EXPECT_LT(seconds() - t1, 0.5);
    EXPECT_EQ(gs.currentPlayer, 1);
}

TEST_F(TurnsTest, KeyLatchesClearedOnlyOnTheTwoPlayerPath) {
    for (int players : {1, 2}) {
        SCOPED_TRACE(players);
        SetUp();
        startChoice(players);
        setUpWave();
        // A fire request is pending before the turn starts. The two-player path drops it, so it
        // can't carry over into the other player's turn, while the one-player path keeps it.
        machine().writeLatch(platform::LatchByte::FireRequest, 1);
        startTurn();
        EXPECT_EQ(machine().latch(platform::LatchByte::FireRequest), players == 2 ? 0 : 1);
    }
}

TEST_F(TurnsTest, EndGameMessageOnlyAfterARealGame) {
    for (int demo : {0, 1}) {
        SCOPED_TRACE(demo);
        SetUp();
        startChoice(1);
        gs.demoMode = static_cast<i16>(demo);
        // The two sound values start out different, which shows whether endGame stores one in the
        // other: after a real game savedSoundOn becomes 0, after a demo it stays 1.
        gs.soundOn = 0;
        gs.savedSoundOn = 1;
        setUpWaveAndTurn();
        gs.livesLeft = 0;
        // In a demo endGame returns before the one-second reading comes due, so this text stays.
        std::string shown = "(none)";
        readTextInOneSecond(12, 15, 9, shown);
        const double t0 = seconds();
        endGame();
        EXPECT_EQ(shown, demo == 0 ? "Game Over" : "(none)");
        // One comparison covers both rounds: at least 2 s for a real game, less for a demo.
        EXPECT_EQ(seconds() - t0 >= 2.0, demo == 0);
        EXPECT_EQ(gs.savedSoundOn, demo == 0 ? 0 : 1);
        EXPECT_FALSE(machine().timerArmed());
        EXPECT_EQ(litPixels(0, 8, 319, 199), 0);
    }
}

}  // namespace
}  // namespace vex::test
