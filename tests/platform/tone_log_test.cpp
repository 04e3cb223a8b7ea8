// SPDX-License-Identifier: GPL-3.0-or-later
// Hours of play must not keep every tone ever played, and dropping the log must not change
// when the queued tones sound or how long the game waits for a full queue.
#include <gtest/gtest.h>

#include <vector>

#include "support/machine_fixture.h"

namespace vex::test {
namespace {

struct Played {
    std::vector<platform::GameTime> starts;
    platform::GameTime end = 0;
    std::size_t logSize = 0;
};

Played playSweeps(platform::Machine& machine, bool keep) {
    machine.setToneLogKept(keep);
    machine.setBackgroundSound(true);
    Played played;
    machine.setToneListener(
        [&](const platform::ToneRecord& tone) { played.starts.push_back(tone.start); });
    for (int sweep = 0; sweep < 300; ++sweep) {
        for (int f = 900; f >= 725; f -= 35) machine.tone(f, 0.2f);
        machine.busyLoop(50);
    }
    played.end = machine.now();
    played.logSize = machine.toneLog().size();
    return played;
}

class ToneLogTest : public MachineTest {};

TEST_F(ToneLogTest, UnkeptLogStaysSmallAndKeepsTheQueueTiming) {
    const Played kept = playSweeps(machine(), true);
    TearDown();
    SetUp();
    const Played dropped = playSweeps(machine(), false);

    EXPECT_EQ(kept.logSize, 1800u);
    EXPECT_LE(dropped.logSize, 2u * platform::Machine::kToneQueueCapacity);
    EXPECT_GE(dropped.logSize, static_cast<std::size_t>(platform::Machine::kToneQueueCapacity));
    // Same start of every tone, same waits for a full queue.
    EXPECT_EQ(dropped.starts, kept.starts);
    EXPECT_EQ(dropped.end, kept.end);
    EXPECT_GT(kept.starts.back(), kept.starts.front());
}

}  // namespace
}  // namespace vex::test
