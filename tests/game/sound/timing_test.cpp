// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/sound/timing.h"
#include "game/state/game_state.h"
#include "platform/game_time.h"
#include "platform/host.h"
#include "support/machine_fixture.h"

namespace vex::test {
namespace {

class DelaySecondsTest : public MachineTest {};

TEST_F(DelaySecondsTest, EndsAtTheFirstTickAtOrAfterTheTarget) {
    for (float d : {0.01f, 0.2f, 1.1f}) {
        const float start = pc().clock();
        delaySeconds(d);
        const float end = machine().clock();
        EXPECT_GE(end, start + d) << d;
        // One tick earlier would not have been enough.
        EXPECT_LT(end - static_cast<float>(platform::kTickDuration_s), start + d + 1e-4f) << d;
    }
}

TEST_F(DelaySecondsTest, ZeroReturnsAtOnce) {
    const platform::GameTime before = machine().now();
    delaySeconds(0.0f);
    EXPECT_LT(platform::gameTimeToSeconds(machine().now() - before), 0.001);
}

TEST_F(DelaySecondsTest, APauseAcrossMidnightEnds) {
    machine().setClockStart(86399);
    const platform::GameTime before = machine().now();
    // A pause that misses the wrap would never end; stop it well after it should have.
    host().atSeconds(30.0, [](platform::HostPort&) {
        throw platform::ProgramExit{platform::ProgramExit::Reason::RunTimeReached, 1};
    });
    ASSERT_NO_THROW(delaySeconds(2.0f));
    const double waited_s = platform::gameTimeToSeconds(machine().now() - before);
    EXPECT_GE(waited_s, 1.95);
    EXPECT_LT(waited_s, 2.0 + 2 * platform::kTickDuration_s);
    EXPECT_LT(machine().clock(), 5.0f) << "the clock has passed midnight";
}

}  // namespace
}  // namespace vex::test
