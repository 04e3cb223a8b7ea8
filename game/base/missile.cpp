// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>

#include "game/base/base.h"
#include "game/formation/formation.h"
#include "game/mystery/mystery.h"
#include "game/sound/sound_effects.h"
#include "game/sound/timing.h"
#include "game/state/game_state.h"

namespace vex {
namespace {

using platform::PutAction;

constexpr int kTopBurstBelowY = 13;
constexpr int kShipBandBelowY = 30;
constexpr int kLowBandAboveY = 148;

void drawMissile() {
    pc().putImage(gs.missileX, gs.missileY, gs.images.missileImage, PutAction::Xor);
}

void climb() {
    gs.missileY = static_cast<i16>(gs.missileY - gs.missileStep);
    drawMissile();
}

// The cell a hit point falls in; 16-bit division truncating toward zero.
void mapHitCell() {
    const i16 dx = static_cast<i16>(gs.missileX - gs.formationX + 19);
    const i16 dy = static_cast<i16>(gs.missileY - gs.formationY + 17);
    gs.hitColumn = static_cast<i16>(dx / 18);
    gs.hitRow = static_cast<i16>(dy / 16);
}

}  // namespace

void stepMissile() {
    if (gs.missileGone != 0) return;
    drawMissile();  // erases it, so the pixels below show what is really there
    const bool tipLit = pc().readPixel(gs.missileX, gs.missileY) > 0 ||
                        pc().readPixel(gs.missileX, gs.missileY + 1) > 0;
    if (!tipLit) {
        if (gs.missileY < kTopBurstBelowY) {
            missileTopBurst();
        } else {
            climb();
        }
        return;
    }
    mapHitCell();
    const int c = gs.hitColumn;
    const int r = gs.hitRow;
    if (r >= 1 && r <= 5 && c >= 1 && c <= 11 && gs.alienGrid[c][r] == 1) {
        hitAlien();
        return;
    }
    if (gs.missileY > kLowBandAboveY) {
        missileLowHit();
    } else if (gs.missileY < kShipBandBelowY) {
        // Without a ship the missile waits here, erased, for this step.
        if (gs.shipFlying == 1) hitMysteryShip();
    } else {
        climb();  // a bomb passing; only the bomb's own step can destroy both
    }
}

void missileLowHit() {
    gs.missileGone = 1;
    for (int b = 1; b <= 11; ++b) {
        if (gs.bombActive[b] != 1) continue;
        if (std::abs(gs.bombX[b] - gs.missileX) >= 3 || std::abs(gs.bombY[b] - gs.missileY) >= 9)
            continue;
        pc().putImage(gs.bombX[b], gs.bombY[b], gs.images.bombImage, PutAction::Xor);
        pc().putImage(gs.bombX[b] - 3, gs.bombY[b], gs.images.shotBurstImage, PutAction::Xor);
        gs.bombActive[b] = 0;
        soundMissileMeetsBomb();
        delaySeconds(0.04f);
        pc().putImage(gs.bombX[b] - 3, gs.bombY[b], gs.images.shotBurstImage, PutAction::Xor);
        return;
    }
    // The bite: repeated shots at one place tunnel through a shield.
    pc().filledBox(gs.missileX, gs.missileY - 1, gs.missileX + 1, gs.missileY + 1, 0);
    pc().circle(gs.missileX, gs.missileY + 2, 1, 0);
    pc().circle(gs.missileX, gs.missileY + 2, 2, 0);
}

void missileTopBurst() {
    pc().putImage(gs.missileX, gs.missileY, gs.images.shotBurstImage, PutAction::Xor);
    soundTopBurst();
    delaySeconds(0.05f);
    pc().putImage(gs.missileX, gs.missileY, gs.images.shotBurstImage, PutAction::Xor);
    gs.missileGone = 1;
}

}  // namespace vex
