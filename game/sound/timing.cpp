// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/sound/timing.h"

#include "game/state/game_state.h"
#include "platform/game_time.h"

namespace vex {

void delaySeconds(float seconds) {
    // The BIOS tick count wraps at 0x1800B0 ticks, a little short of 86400 seconds.
    constexpr float kClockDay_s = static_cast<float>(0x1800B0 * platform::kTickDuration_s);
    float t = pc().clock();
    const float target = t + seconds;
    // The clock restarts at 0 at midnight; count the day on so the target is still reached.
    float dayOffset = 0.0f;
    float lastRead = t;
    while (t < target) {
        const float read = pc().clock();
        if (read < lastRead) dayOffset += kClockDay_s;
        lastRead = read;
        t = read + dayOffset;
    }
}

}  // namespace vex
