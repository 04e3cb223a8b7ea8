// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/mystery/mystery.h"

#include <cstdint>

#include "game/scoreboard/scoreboard.h"
#include "game/sound/sound_effects.h"
#include "game/state/game_state.h"
#include "game/state/numbers.h"

namespace vex {
namespace {

constexpr int kShipY = 15;
constexpr int kLeftEntryX = 10;
constexpr int kRightEntryX = 265;
constexpr int kPointsRow = 3;
constexpr int kLastLaunchKills = 40;
constexpr double kShipTimerPeriod_s = 30.0;

void drawShip() {
    pc().putImage(gs.shipX, kShipY, gs.images.mysteryShipImage, platform::PutAction::Xor);
}

// The shots that pay 300 are those whose counter value divides by 19: the 6th, 25th, 44th
// ... of the wave. The counter never goes below -6, and no negative value qualifies.
bool qualifiesFor300() {
    const float counter = gs.shotCounter;
    const std::int32_t q = static_cast<std::int32_t>(roundHalfEven(counter)) / 19;
    return counter >= 0.0f && counter / 19.0f == static_cast<float>(q);
}

}  // namespace

void armShipTimer() {
    pc().armTimer(launchMysteryShip, kShipTimerPeriod_s);
}

void disarmShipTimer() {
    pc().disarmTimer();
}

void launchMysteryShip() {
    // A ship already flying is left alone; late in a wave no new one comes.
    if (gs.shipFlying != 0 || gs.killCount >= kLastLaunchKills) return;
    gs.shipFlying = 1;
    gs.shipMoveToggle = 1;
    if (wholePart(pc().random() * 2.0f) + 1 == 1) {
        gs.shipX = kLeftEntryX;
        gs.shipStep = gs.shipSpeed;
    } else {
        gs.shipX = kRightEntryX;
        gs.shipStep = static_cast<i16>(-gs.shipSpeed);
    }
    drawShip();
}

void serviceMysteryShip() {
    if (gs.shipFlying != 1) return;
    if (gs.shipMoveToggle != 1) {
        gs.shipMoveToggle = 1;
        return;
    }
    soundShipMoves();
    gs.shipMoveToggle = 0;
    drawShip();
    gs.shipX = static_cast<i16>(gs.shipX + gs.shipStep);
    if (gs.shipX < kLeftEntryX || gs.shipX > kRightEntryX) {
        gs.shipFlying = 0;
    } else {
        drawShip();
    }
}

void hitMysteryShip() {
    gs.missileGone = 1;
    drawShip();

    const long k = roundHalfEven(pc().random() * 3.0f + 1.0f);
    gs.shipPoints = gs.mysteryPoints[static_cast<std::size_t>(k)];
    if (qualifiesFor300()) gs.shipPoints = 300;

    gs.shipTextColumn = static_cast<i16>(gs.shipX / 8 + 1);
    pc().textColour(gs.scoreColour);
    pc().locate(kPointsRow, gs.shipTextColumn);
    pc().printNumber(gs.shipPoints, false);

    soundShipHit();  // the alarm, or a short pause with sound off: the points stay that long
    gs.shipFlying = 0;

    gs.score = addPoints(gs.score, gs.shipPoints);
    showScore();

    pc().locate(kPointsRow, gs.shipTextColumn);
    pc().print("    ", false);
}

}  // namespace vex
