// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex {

// The game's sound effects. Each plays only while soundOn is 1; the fixed pauses that
// follow some of them are the callers' and stay when sound is off.
void soundMarchBegin();
void soundMarchEnd();
void soundMissileFired();
void soundAlienHit();
void soundMissileMeetsBomb();
void soundTopBurst();
void soundBaseHit();
// The two tones of one flicker pass of the base explosion; with sound off the first is
// replaced by an empty count of 500.
void soundFlickerFirst(int frequency_hz);
void soundFlickerSecond(int frequency_hz);
void soundShipMoves();
void soundShipHit();  // with sound off, a 0.4-second pause instead
void soundBonusBase();
void soundFormationLands();

}  // namespace vex
