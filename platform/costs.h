// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/game_time.h"

// What each machine operation costs in game time. These numbers, not this computer's speed,
// pace the game. They model a slow PC of the game's day: interpreted floating point for RND,
// far-segment byte access through the runtime for the latch bytes, and BIOS/driver calls.
//
// Calibration target (VGA, Medium, sound on): one march pass over all 55 aliens with nothing
// else moving lasts about 0.25 s. Per visited cell the game does about busyLoop(1), two puts
// of a 14x8 alien (2 x 432 us), five random() (5 x 490 us) and five readLatch (5 x 300 us),
// about 4.5 ms a cell. A missile cell adds two 1x4 puts and two readPixel (about 0.15 ms), so
// its ~160-cell climb to the top burst lasts about 0.7 s. The march benchmark prints both.
namespace vex::platform::cost {

constexpr GameTime us(double micros) {
    return static_cast<GameTime>(micros * kNanosPerMicro);
}

// Timing and random numbers
constexpr GameTime kBusyLoopIteration = us(3);  // one pass of an empty interpreted FOR loop
constexpr GameTime kRandom = us(490);           // RND in software floating point: the heavy one
constexpr GameTime kRandomize = us(100);
constexpr GameTime kClock = us(20);         // TIMER reads the BIOS tick count and converts it
constexpr GameTime kSleep = us(50);         // the call itself; the wait comes on top
constexpr GameTime kTimerControl = us(50);  // arm or disarm the timer event

// Sound
constexpr GameTime kTone = us(100);  // queueing one tone in the runtime's background buffer
constexpr GameTime kSoundMode = us(50);

// Keyboard and BIOS data area
constexpr GameTime kLatchAccess = us(300);  // PEEK/POKE through DEF SEG into segment 0x0040
constexpr GameTime kReadKey = us(50);       // INKEY$
constexpr GameTime kVectorCall = us(50);    // DOS get/set interrupt vector
constexpr GameTime kBufferFlush = us(300);  // two far byte accesses

// Mouse driver calls (interrupt 0x33 through the register records)
constexpr GameTime kMouseCall = us(100);

// Display
constexpr GameTime kPutBase = us(40);       // PUT: set-up and clipping
constexpr GameTime kPutPerPixel = us(3.5);  // plus the per-pixel transfer
constexpr GameTime kCaptureBase = us(150);
constexpr GameTime kCapturePerPixel = us(1);
constexpr GameTime kReadPixel = us(20);  // POINT
constexpr GameTime kPlot = us(60);       // PSET
constexpr GameTime kLineBase = us(100);
constexpr GameTime kLinePerPixel = us(2);
constexpr GameTime kBoxBase = us(100);
constexpr GameTime kBoxPerPixel = us(0.5);  // filled boxes write whole bytes
constexpr GameTime kCircleBase = us(200);
constexpr GameTime kCirclePerPixel = us(2);
constexpr GameTime kPrintPerCell = us(200);  // one character cell drawn through the BIOS
constexpr GameTime kPrintCall = us(30);
constexpr GameTime kLocate = us(20);
constexpr GameTime kTextColour = us(20);
constexpr GameTime kClearScreen = us(2000);
constexpr GameTime kSetScreenMode = us(50000);  // BIOS mode switch and screen clear
constexpr GameTime kPalette = us(100);
constexpr GameTime kPageCopy = us(1000);  // 4000 bytes of text page

}  // namespace vex::platform::cost
