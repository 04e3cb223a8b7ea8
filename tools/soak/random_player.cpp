// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/soak/random_player.h"

#include <cstdio>
#include <random>

namespace vex::soak {

namespace {

// Writes a play session as text, one timed action a line, with its choices drawn from one seeded
// generator, so the same build repeats a script for the same seed and length. randomPlayerScript
// moves the time `t` through rounds that either leave the game alone or start, play and quit one;
// Writer stamps the lines and keeps their times in order.
class Writer {
  public:
    // A mouse-up is written ahead of `t`, and the next action may fall before it. After a mouse-up
    // at 10.200, a tap meant for 10.050 is stamped 10.200 as well.
    void line(double time_s, const std::string& action) {
        // Script times never go backwards.
        if (time_s < last_s_) time_s = last_s_;
        last_s_ = time_s;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.3f ", time_s);
        text_ += stamp + action + "\n";
    }
    std::string text_;

  private:
    double last_s_ = 0;
};

}  // namespace

std::string randomPlayerScript(std::uint64_t seed, double duration_s) {
    std::mt19937_64 random(seed);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto chance = [&](double p) { return uniform(0, 1) < p; };

    Writer script;
    // Added directly, as this line carries no time stamp.
    script.text_ = "clock 12:00:00\n";
    double t = 0.5;
    script.line(t, "tap enter");  // leaves the title screen
    t += 0.5;
    bool leftHeld = false, rightHeld = false;
    // The limit applies to the start of a round; a game begun just before it can still run past
    // `duration_s`.
    while (t < duration_s - 60) {
        // One draw picks the round: below 0.25 nobody plays, up to 0.6 one player does, above that
        // two.
        const double kind = uniform(0, 1);
        if (kind < 0.25) {
            // Hands off: the attract animation runs out and the demo game plays.
            t += uniform(40, 120);
            script.line(t, "tap x");  // ends the demo if it still runs
            t += 0.5;
            continue;
        }
        t += uniform(0.5, 20);  // somewhere in the attract animation
        const bool two = kind > 0.6;
        if (chance(0.7)) {
            script.line(t, two ? "tap 2" : "tap 1");
        } else {
            script.line(t, std::string("mouse-down ") + (two ? "right" : "left"));
            script.line(t + uniform(0.02, 0.3),
                        std::string("mouse-up ") + (two ? "right" : "left"));
        }
        const double end = t + uniform(20, 400);
        while (t < end) {
            t += uniform(0.02, 0.4);
            // The limits below are cumulative, so each action's share is the gap to the one
            // before: 0.40 to 0.55 is 15 in 100. From 0.87 up the step sends nothing.
            const double a = uniform(0, 1);
            if (a < 0.25) {
                script.line(t, "tap space");
            } else if (a < 0.40) {
                script.line(t, leftHeld ? "release left" : "press left");
                leftHeld = !leftHeld;
            } else if (a < 0.55) {
                script.line(t, rightHeld ? "release right" : "press right");
                rightHeld = !rightHeld;
            } else if (a < 0.70) {
                script.line(t, "mouse-move " + std::to_string(static_cast<int>(uniform(-40, 40))) +
                                   " " + std::to_string(static_cast<int>(uniform(-5, 5))));
            } else if (a < 0.78) {
                script.line(t, "mouse-down left");
                script.line(t + uniform(0.01, 0.2), "mouse-up left");
            } else if (a < 0.84) {
                script.line(t, chance(0.5) ? "tap pad4" : "tap pad6");
            } else if (a < 0.86) {
                script.line(t, "tap s");  // sound off and on again
            } else if (a < 0.87) {
                script.line(t, "tap b");
            }
        }
        // A key left down would carry over into the attract screen, and clearing the flags without
        // a release would make the next game press a key already held.
        if (leftHeld) script.line(t, "release left");
        if (rightHeld) script.line(t, "release right");
        leftHeld = rightHeld = false;
        t += 0.1;
        script.line(t, chance(0.5) ? "tap q" : "tap Q");  // back to the attract screen
        t += 0.5;
    }
    return script.text_;
}

}  // namespace vex::soak
