// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>

#include "game/base/base.h"
#include "game/sound/sound_effects.h"
#include "game/sound/timing.h"
#include "game/state/game_state.h"
#include "game/state/numbers.h"

namespace vex {
namespace {

// Shows the base's destruction: it blanks the base, flickers fragments to falling tones and wipes
// the place. explodeBase runs 40 frames of two passes, and plotFragments draws part of the table
// in each, with tones in between. The fragments follow gs.baseX and gs.fragmentShift, so baseX
// must not change until it returns.
struct FragmentPixel {
    int dx;
    int y;
    bool dropsWithShift;  // moves down by fragmentShift too
};

// Drawing order matters: the first 15 go before a pass's first tone, the last two after it.
constexpr std::array<FragmentPixel, 17> kFragments = {{
    {4, 174, false},
    {7, 175, false},
    {3, 177, true},
    {6, 177, false},
    {8, 177, false},
    {5, 179, false},
    {9, 179, false},
    {8, 180, false},
    {6, 179, false},
    {4, 181, false},
    {8, 181, false},
    {10, 181, true},
    {1, 182, false},
    {5, 182, true},
    {2, 182, true},
    {0, 182, false},
    {12, 182, false},
}};
constexpr int kFirstToneAfter = 15;

constexpr int kBaseTopY = 176;

void plotFragments(int from, int to, int m) {
    const int s = gs.fragmentShift;
    for (int i = from; i < to; ++i) {
        const FragmentPixel& p = kFragments[i];
        // Drawn even when m is 0 and the colour comes out as 0, so a pass takes 17 random numbers
        // either way; skipping it would shift the random sequence.
        const float u = pc().random();
        // EGA's range reaches 16, one past its last colour: plotting draws that as the highest.
        const int colour = static_cast<int>(
            roundHalfEven(u * static_cast<float>(gs.fragmentColourRange) * static_cast<float>(m)));
        pc().plot(gs.baseX + s + p.dx, p.y + (p.dropsWithShift ? s : 0), colour);
    }
}

}  // namespace

void explodeBase() {
    const int x = gs.baseX;
    pc().filledBox(x, kBaseTopY, x + 10, kBaseTopY + 3, 0);
    for (int r = 1; r <= 3; ++r) {
        pc().circle(x, 180, r, 0);
        pc().circle(x + 12, 180, r, 0);
        pc().circle(x + 6, 179, r, 0);
    }
    soundBaseHit();

    // Drops by 5 before each of the 80 passes: the first tone goes from 595 to 200, the second
    // from 495 to 100.
    int f = 600;
    for (int frame = 1; frame <= 40; ++frame) {
        // Flips between 0 and 1, provided it starts as one of them.
        gs.fragmentShift = static_cast<i16>(1 - gs.fragmentShift);
        for (int pass = 1; pass <= 2; ++pass) {
            f -= 5;
            // Pass 1 plots in random colours; pass 2 plots the same pixels in colour 0, clearing
            // them before the shift changes.
            const int m = pass == 1 ? 1 : 0;
            plotFragments(0, kFirstToneAfter, m);
            soundFlickerFirst(f);
            plotFragments(kFirstToneAfter, static_cast<int>(kFragments.size()), m);
            soundFlickerSecond(f - 100);
        }
    }

    // Reaches x + 14, past the furthest fragment at x + 1 + 12.
    pc().filledBox(x, kBaseTopY, x + 14, kBaseTopY + 9, 0);
    delaySeconds(0.3f);
}

}  // namespace vex
