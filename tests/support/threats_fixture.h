// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "game/state/game_state.h"
#include "platform/machine.h"
#include "platform/sprite_image.h"
#include "support/game_state_builder.h"
#include "support/machine_fixture.h"

namespace vex::test {

// A VGA playfield with plain solid images of the game's sizes, and GameState as a
// one-player game's first wave leaves it.
class ThreatsTest : public MachineTest {
  protected:
    // Each image has a colour of its own, so a pixel tells whose it is. Where two overlap under
    // Xor the result is none of the five: a bomb over the base gives 9 xor 12 = 5.
    static constexpr int kBombColour = 9;
    static constexpr int kMissileColour = 10;
    static constexpr int kBurstColour = 11;
    static constexpr int kBaseColour = 12;
    static constexpr int kShipColour = 13;

    void SetUp() override {
        // Goes first, since the lines below already use machine() and gs.
        MachineTest::SetUp();
        machine().setScreenMode(platform::ScreenMode::Vga);

        gs.images.bombImage = solid(2, 5, kBombColour);
        gs.images.missileImage = solid(1, 4, kMissileColour);
        gs.images.shotBurstImage = solid(9, 10, kBurstColour);
        gs.images.baseImage = solid(14, 9, kBaseColour);
        gs.images.mysteryShipImage = solid(18, 9, kShipColour);

        setScoreTables(gs);
        gs.livesLeft = 3;
        gs.playerCount = 1;
        gs.currentPlayer = 1;
        gs.soundOn = 1;
        gs.missileGone = 1;
        gs.shotCounter = -6.0f;

        gs.bombVisits = 3;
        gs.bombFallStep = 2;
        gs.aimedDropOdds = 30;
        gs.shipSpeed = 2;
        gs.scoreColour = 15;
        gs.livesColour = 15;
        gs.fragmentColourRange = 100;

        setFullFormation(gs, 30, 45);
    }

    // State and screen change together here and in the two helpers below. The image is drawn with
    // Xor, so putting it at the same place again erases it; a test that calls this twice with one
    // x leaves no base on the screen.
    void placeBase(int x) {
        gs.baseX = static_cast<i16>(x);
        machine().putImage(x, 176, gs.images.baseImage, platform::PutAction::Xor);
    }
    // Clears the missileGone that SetUp() set, so the missile counts as in flight.
    void launchMissileAt(int x, int y) {
        gs.missileGone = 0;
        gs.missileX = static_cast<i16>(x);
        gs.missileY = static_cast<i16>(y);
        machine().putImage(x, y, gs.images.missileImage, platform::PutAction::Xor);
    }
    // `c` must be a valid index of the bomb arrays; bombs with different indexes can be out
    // together.
    void placeBomb(int c, int x, int y) {
        gs.bombActive[c] = 1;
        gs.bombX[c] = static_cast<i16>(x);
        gs.bombY[c] = static_cast<i16>(y);
        machine().putImage(x, y, gs.images.bombImage, platform::PutAction::Xor);
    }

    const std::vector<platform::ToneRecord>& tones() const { return machine_->toneLog(); }
};

}  // namespace vex::test
