// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/base/base.h"
#include "game/input/input.h"
#include "game/sound/sound_effects.h"
#include "game/state/game_state.h"
#include "game/state/numbers.h"

namespace vex {
namespace {

using platform::LatchByte;
using platform::PutAction;

// Moves the base and fires its missile, driven by the latches or, in demo mode, by random choices.
// pollPlayerInput does at most one action per call for a player and hands the whole poll to
// demoPilot in a demo. Both end in the same move and fire functions, which change gs and draw with
// XOR, so what gs says of a position must match what is on the screen.
constexpr int kBaseY = 176;
constexpr int kBaseMinX = 10;
constexpr int kBaseMaxX = 265;
constexpr int kMissileStartY = 171;

// The integer part of random x n equals 1: a chance of 1 in n.
bool oneChanceIn(int n) {
    // For n = 4 a draw from 0.25 up to 0.5 counts. n must be at least 2, since a draw below 1
    // times 1 never gives 1.
    return wholePart(pc().random() * static_cast<float>(n)) == 1;
}

}  // namespace

void pollPlayerInput() {
    if (gs.demoMode == 1) {
        demoPilot();
        return;
    }
    serviceMouse();
    // One case per poll, in this priority.
    if (pc().readLatch(LatchByte::FireRequest) == 1) {
        fireMissile();
        // Cleared even when fireMissile refused, so a press during a missile's flight is not saved
        // for later.
        pc().writeLatch(LatchByte::FireRequest, 0);
        return;
    }
    // Only 1 and 2 move the base; any other value, 3 included, goes on to the sound and quit
    // requests.
    const std::uint8_t arrows = pc().readLatch(LatchByte::ArrowBits);
    if (arrows == 1) {
        moveBaseRight();
    } else if (arrows == 2) {
        moveBaseLeft();
    } else if (pc().readLatch(LatchByte::SoundToggleRequest) == 1) {
        toggleSound();
        pc().writeLatch(LatchByte::SoundToggleRequest, 0);
    } else if (pc().readLatch(LatchByte::QuitRequest) == 1) {
        gs.livesLeft = 0;
        gs.playerCount = 1;
        pc().writeLatch(LatchByte::QuitRequest, 0);
    }
}

void moveBaseRight() {
    // redrawBase erases at prevBaseX, so the old place is saved before each move.
    gs.prevBaseX = gs.baseX;
    gs.baseX = static_cast<i16>(gs.baseX + gs.baseStep);
    redrawBase();
}

void moveBaseLeft() {
    gs.prevBaseX = gs.baseX;
    gs.baseX = static_cast<i16>(gs.baseX - gs.baseStep);
    redrawBase();
}

void redrawBase() {
    if (gs.baseX == gs.prevBaseX) return;
    // Clamped after the test, so a push against an edge redraws in place.
    if (gs.baseX < kBaseMinX) {
        gs.baseX = kBaseMinX;
    } else if (gs.baseX > kBaseMaxX) {
        gs.baseX = kBaseMaxX;
    }
    // The first XOR removes the base from its old place, the second draws it at the new one. At an
    // edge, say 265 pushed to 270 and clamped back, both hit the same place and cancel out.
    pc().putImage(gs.prevBaseX, kBaseY, gs.images.baseImage, PutAction::Xor);
    pc().putImage(gs.baseX, kBaseY, gs.images.baseImage, PutAction::Xor);
}

void fireMissile() {
    // One missile at a time: missileGone is 1 when none is in flight.
    if (gs.missileGone != 1 || gs.livesLeft <= 0) return;
    gs.shotCounter += 1.0f;
    soundMissileFired();
    gs.missileGone = 0;
    gs.missileX = static_cast<i16>(gs.baseX + 6);
    gs.missileY = kMissileStartY;
    pc().putImage(gs.missileX, gs.missileY, gs.images.missileImage, PutAction::Xor);
}

void toggleSound() {
    gs.soundOn = gs.soundOn == 1 ? 0 : 1;
}

void demoPilot() {
    // Any key ends the demo by taking its lives.
    if (!pc().readKey().empty()) gs.livesLeft = 0;
    if (gs.livesLeft == 0) return;
    if (gs.baseX < 50) {
        // Near an edge the base waits for a lucky draw to turn inward, and that move uses up the
        // poll without a shot.
        if (oneChanceIn(4)) {
            moveBaseRight();
            return;
        }
    } else if (gs.baseX > 240) {
        if (oneChanceIn(4)) {
            moveBaseLeft();
            return;
        }
    } else {
        // The counter steers the base: right from 0 to 60, left from 61 to 150, then back to 0. A
        // jump to 140 leaves 11 polls to the left, 140 to 150, before it turns right.
        gs.demoWander = static_cast<i16>(gs.demoWander + 1);
        if (oneChanceIn(100)) gs.demoWander = 140;
        if (gs.demoWander > 150) gs.demoWander = 0;
        if (gs.demoWander > 60) {
            moveBaseLeft();
        } else {
            moveBaseRight();
        }
    }
    if (oneChanceIn(3)) fireMissile();
}

}  // namespace vex
