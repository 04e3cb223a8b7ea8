// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/sound/sound_effects.h"

#include "game/sound/timing.h"
#include "game/state/game_state.h"

namespace vex {
namespace {

// Plays the game's effects as tones on the machine from pc(), each effect checking gs.soundOn at
// its start. Sweeps step the frequency down through a shared helper or a loop of their own. With
// sound off most effects return at once, but the first flicker tone and the ship hit spend time in
// a substitute wait.
bool soundIsOn() {
    return gs.soundOn == 1;
}

// A descending sweep: from, from - step, ... stopping before the first below `to`.
void sweepDown(int from, int to, int step, float ticks) {
    // The step must be above zero or the loop never ends. `to` itself sounds only when the steps
    // land on it: 900 to 700 by 35 plays 900, 865, 830, 795, 760 and 725.
    for (int f = from; f >= to; f -= step) pc().tone(f, ticks);
}

}  // namespace

void soundMarchBegin() {
    if (soundIsOn()) pc().tone(150, 0.05f);
}

void soundMarchEnd() {
    if (soundIsOn()) pc().tone(40, 0.05f);
}

void soundMissileFired() {
    if (soundIsOn()) sweepDown(900, 700, 35, 0.2f);
}

void soundAlienHit() {
    if (soundIsOn()) sweepDown(800, 200, 15, 0.07f);
}

void soundMissileMeetsBomb() {
    if (soundIsOn()) pc().tone(4000, 0.2f);
}

void soundTopBurst() {
    if (!soundIsOn()) return;
    float ticks = 0.4f;
    // Thirteen tones, 3000 down to 2520, while the length shrinks from 0.4 to about 0.16, so it
    // stays above zero.
    for (int f = 3000; f >= 2500; f -= 40) {
        pc().tone(f, ticks);
        ticks -= 0.02f;
    }
}

void soundBaseHit() {
    if (soundIsOn()) sweepDown(2000, 800, 50, 0.1f);
}

void soundFlickerFirst(int frequency_hz) {
    if (soundIsOn()) {
        pc().tone(frequency_hz, 0.1f);
    } else {
        pc().busyLoop(500);
    }
}

void soundFlickerSecond(int frequency_hz) {
    if (soundIsOn()) pc().tone(frequency_hz, 0.1f);
}

void soundShipMoves() {
    if (!soundIsOn()) return;
    pc().tone(1000, 0.035f);
    pc().tone(2000, 0.035f);
    pc().tone(3000, 0.035f);
}

void soundShipHit() {
    if (soundIsOn()) {
        for (int i = 0; i < 120; ++i) {
            pc().tone(900, 0.1f);
            pc().tone(100, 0.1f);
        }
    } else {
        delaySeconds(0.4f);
    }
}

void soundBonusBase() {
    if (!soundIsOn()) return;
    for (int i = 0; i < 8; ++i) sweepDown(900, 500, 20, 0.1f);
}

void soundFormationLands() {
    if (!soundIsOn()) return;
    int f = 900;
    for (; f >= 200; f -= 4) pc().tone(f, 0.2f);
    // The sweep plays 200 and leaves f at 196, so this tone is 146 Hz.
    pc().tone(f - 50, 1.0f);  // 50 Hz below the first frequency under the sweep's end
}

}  // namespace vex
