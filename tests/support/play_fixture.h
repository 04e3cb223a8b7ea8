// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "game/state/game_state.h"
#include "platform/machine.h"
#include "platform/sprite_image.h"
#include "support/game_state_builder.h"
#include "support/machine_fixture.h"

namespace vex::test {

// A VGA playfield with solid images of the game's sizes, one colour per alien kind and frame,
// so a dump tells frame A from frame B and an XOR of the wrong frame shows up as colour 1.
class PlayTest : public MachineTest {
  protected:
    static constexpr int k30A = 30, k30B = 31, k20A = 20, k20B = 21, k10A = 10, k10B = 11;
    static constexpr int kBaseColour = 12;
    static constexpr int kShieldColour = 13;
    static constexpr int kMissileColour = 68;
    static constexpr int kStarColour = 65;

    void SetUp() override {
        MachineTest::SetUp();
        machine().setScreenMode(platform::ScreenMode::Vga);
        SpriteSet& im = gs.images;
        im.alien30A = solid(14, 8, k30A);
        im.alien30B = solid(14, 8, k30B);
        im.alien20A = solid(14, 8, k20A);
        im.alien20B = solid(14, 8, k20B);
        im.alien10A = solid(14, 8, k10A);
        im.alien10B = solid(14, 8, k10B);
        im.alienEraseBlock = solid(14, 8, 0);
        im.alienExplosionImage = solid(12, 8, kStarColour);
        im.baseImage = solid(14, 9, kBaseColour);
        im.shieldImage = solid(17, 16, kShieldColour);
        im.missileImage = solid(1, 4, kMissileColour);
        im.bombImage = solid(2, 5, 40);
        im.shotBurstImage = solid(9, 10, 12);

        setScoreTables(gs);
        // VGA Medium, with no bombs so that passes are deterministic.
        gs.cellDelay = 1;
        gs.marchStepSize = 3;
        gs.baseStep = 1;
        gs.missileStep = 1;
        gs.mouseSteps = 3;
        gs.bombVisits = 0;
        gs.bombFallStep = 2;
        gs.aimedDropOdds = 40;
        gs.shipSpeed = 2;
        gs.scoreColour = 97;
        gs.highScoreColour = 47;
        gs.messageColour = 24;
        gs.livesColour = 60;
        gs.soundOn = 0;
        gs.savedSoundOn = 1;
    }

    // GameState as a start choice for `players` players leaves it.
    void startChoice(int players) { setStartChoice(gs, players); }

    // A one-player game's first wave on screen, ready for its first pass.
    void startOnePlayerGame() {
        startChoice(1);
        startFirstWave();
    }
    void setUpWaveAndTurn();
    // Moves the formation to (x, y) on screen and in GameState, living aliens in frame A.
    void placeFormation(int x, int y);

    std::vector<std::uint8_t> pixels(int x1, int y1, int x2, int y2) const {
        std::vector<std::uint8_t> out;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) out.push_back(machine_->pixelAt(x, y));
        return out;
    }
    std::string textAt(int row, int column, int length) const;

    static int colourOf(int row, bool frameA) {
        if (row > 3) return frameA ? k10A : k10B;
        if (row > 1) return frameA ? k20A : k20B;
        return frameA ? k30A : k30B;
    }
    // True when every living alien stands whole in the given frame at the formation's place
    // and the dead ones have left nothing behind.
    ::testing::AssertionResult formationShows(bool frameA) const;

    double seconds() const { return platform::gameTimeToSeconds(machine_->now()); }
};

}  // namespace vex::test
