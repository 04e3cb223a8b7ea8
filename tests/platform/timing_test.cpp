// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/costs.h"
#include "platform/machine_impl.h"
#include "support/machine_fixture.h"

namespace vex::test {
namespace {

using platform::GameTime;
using platform::kNanosPerMilli;
using platform::kNanosPerSecond;
using platform::secondsToGameTime;

class TimingTest : public MachineTest {};

TEST_F(TimingTest, BackgroundTonesQueueAndBlockOnlyWhenThirtyTwoAreWaiting) {
    machine().setBackgroundSound(true);
    const GameTime tick = platform::ticksToGameTime(1.0);
    for (int i = 0; i < 34; ++i) machine().tone(440 + i, 1.0f);
    const auto& log = machine().toneLog();
    ASSERT_EQ(log.size(), 34u);
    GameTime first = log[0].start;
    EXPECT_EQ(first, log[0].requested);
    for (int i = 1; i < 34; ++i) {
        EXPECT_EQ(log[i].start, log[i - 1].start + log[i - 1].duration) << i;
        EXPECT_EQ(log[i].frequency_hz, 440 + i);
    }
    // The first 32 are queued at once; the 33rd waits for the first to end, the 34th for the
    // second.
    EXPECT_LT(log[31].requested - first, kNanosPerMilli * 10);
    EXPECT_EQ(log[32].requested, log[31].requested + platform::cost::kTone);
    EXPECT_GE(machine().now(), first + 2 * tick);
    EXPECT_LT(machine().now(), first + 2 * tick + kNanosPerMilli);
}

TEST_F(TimingTest, SilenceBetweenTonesAndForegroundTonesWait) {
    // Foreground (before background mode): the request returns when the tone has ended.
    machine().tone(1000, 2.0f);
    EXPECT_GE(machine().now(), machine().toneLog()[0].start + platform::ticksToGameTime(2.0));
    machine().setBackgroundSound(true);
    machine().busyLoop(100'000);  // 0.3 s of silence
    GameTime asked = machine().now();
    std::vector<platform::ToneRecord> heard;
    machine().setToneListener([&](const platform::ToneRecord& r) { heard.push_back(r); });
    machine().tone(200, 0.5f);
    EXPECT_EQ(machine().toneLog()[1].start, asked);  // starts when asked, after the silence
    EXPECT_LT(machine().now() - asked, kNanosPerMilli);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].frequency_hz, 200);
    EXPECT_EQ(heard[0].duration, platform::ticksToGameTime(0.5));
}

TEST_F(TimingTest, TimerRunsOncePerPeriodAtOperationBoundariesOnly) {
    std::vector<GameTime> runs;
    machine().armTimer([&] { runs.push_back(machine().now()); }, 0.005);
    // One long operation: a 40 ms tone in the foreground spans eight periods; they are all
    // delivered after it has ended.
    machine().tone(100, static_cast<float>(platform::kTicksPerSecond * 0.04));
    const auto& tone = machine().toneLog().at(0);
    ASSERT_EQ(runs.size(), 8u);
    for (GameTime t : runs) EXPECT_GE(t, tone.start + tone.duration);
    // A busy loop is a run of tiny steps: each due time is met within one iteration.
    runs.clear();
    GameTime start = machine().now();
    machine().busyLoop(10'000);  // 30 ms
    ASSERT_EQ(runs.size(), 6u);
    GameTime firstDue = start - (start - 50'000) % 5'000'000 + 5'000'000;  // armed at 50 us
    for (std::size_t i = 0; i < runs.size(); ++i) {
        GameTime due = firstDue + static_cast<GameTime>(i) * 5'000'000;
        EXPECT_GE(runs[i], due);
        EXPECT_LT(runs[i] - due, platform::cost::kBusyLoopIteration);
    }
}

TEST_F(TimingTest, TimerHandlerIsNeverReentered) {
    bool inside = false;
    int nested = 0, count = 0;
    machine().armTimer(
        [&] {
            if (inside) ++nested;
            inside = true;
            machine().busyLoop(2000);  // 6 ms: longer than the period
            inside = false;
            if (++count == 3) machine().disarmTimer();
        },
        0.005);
    machine().busyLoop(20'000);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(count, 3);
}

TEST_F(TimingTest, ArmingRestartsTheCountdownAndDisarmingStopsIt) {
    int runs = 0;
    machine().armTimer([&] { ++runs; }, 0.010);
    machine().busyLoop(2000);  // 6 ms
    machine().armTimer([&] { ++runs; }, 0.010);
    machine().busyLoop(2000);  // 12 ms after the first arming, 6 after the second
    EXPECT_EQ(runs, 0);
    machine().busyLoop(1400);  // passes 10 ms after the second arming
    EXPECT_EQ(runs, 1);
    machine().disarmTimer();
    machine().busyLoop(20'000);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(machine().timerArmed());
}

TEST_F(TimingTest, TimerInABusyLoopRunsAtTheFirstIterationPastDue) {
    GameTime ranAt = -1;
    machine().armTimer(
        [&] {
            if (ranAt < 0) ranAt = machine().now();
        },
        0.001);
    GameTime due = machine().now() + secondsToGameTime(0.001);
    machine().busyLoop(1000);
    ASSERT_GE(ranAt, due);
    EXPECT_LT(ranAt - due, platform::cost::kBusyLoopIteration);
}

TEST_F(TimingTest, ClockAdvancesInWholeTicksAndWrapsAtMidnight) {
    machine().setClockStart(86399);
    std::set<float> values;
    float previous = machine().clock();
    bool wrapped = false;
    while (machine().now() < 2 * kNanosPerSecond) {
        float value = machine().clock();
        values.insert(value);
        if (value < previous) wrapped = true;
        previous = value;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_LT(values.size(), 40u);  // about 18.2 a second
    EXPECT_GT(values.size(), 34u);
    for (float v : values) {
        double ticks = std::round(v / platform::kTickDuration_s);
        EXPECT_EQ(v, static_cast<float>(ticks * platform::kTickDuration_s)) << v;
        EXPECT_LT(v, 86400.0f);
    }
    EXPECT_LT(*values.begin(), 1.0f);
}

TEST_F(TimingTest, RandomIsInRangeAndRandomizeRestartsTheSequence) {
    std::vector<float> a, b;
    machine().randomize(1234.5f);
    for (int i = 0; i < 500; ++i) a.push_back(machine().random());
    machine().randomize(1234.5f);
    for (int i = 0; i < 500; ++i) b.push_back(machine().random());
    EXPECT_EQ(a, b);
    machine().randomize(1234.75f);
    EXPECT_NE(machine().random(), a[0]);
    double sum = 0;
    for (float v : a) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / a.size(), 0.5, 0.05);
}

// A delay loop on the clock, with a key and a timer on the way: same end, same deliveries,
// whether the machine spins through the idle polls or skips them.
struct IdleRun {
    GameTime end = 0;
    std::vector<GameTime> timerRuns;
    std::string keys;
    GameTime keyAt = 0;
};

IdleRun runDelayLoop(bool skipping, std::uint64_t& syncs) {
    platform::Machine machine(systemFonts().text8x16, systemFonts().graphics8x8);
    struct CountingHost : TestHost {
        std::uint64_t* count;
        void sync(platform::HostPort& m, GameTime now) override {
            ++*count;
            TestHost::sync(m, now);
        }
    } host;
    host.count = &syncs;
    machine.attachHost(&host);
    machine.setIdleSkipping(skipping);
    host.at(secondsToGameTime(0.3337), [](platform::HostPort& m) {
        m.keyEvent({0x1E, false, true, 'a'});
        m.keyEvent({0x1E, false, false, 0});
    });
    IdleRun run;
    machine.armTimer([&] { run.timerRuns.push_back(machine.now()); }, 0.25);
    float target = machine.clock() + 1.0f;
    while (machine.clock() < target) {
        std::string key = machine.readKey();
        if (!key.empty()) {
            run.keys += key;
            run.keyAt = machine.now();
        }
    }
    run.end = machine.now();
    return run;
}

TEST_F(TimingTest, IdleSkippingIsInvisible) {
    std::uint64_t spinSyncs = 0, skipSyncs = 0;
    IdleRun spin = runDelayLoop(false, spinSyncs);
    IdleRun skip = runDelayLoop(true, skipSyncs);
    EXPECT_EQ(skip.end, spin.end);
    EXPECT_EQ(skip.timerRuns, spin.timerRuns);
    EXPECT_EQ(skip.keys, "a");
    EXPECT_EQ(skip.keyAt, spin.keyAt);
    EXPECT_EQ(spin.timerRuns.size(), 4u);
    EXPECT_LT(skipSyncs, spinSyncs / 10);  // and it did skip
}

// A wait whose loop changes without any poll seeing something new: one key ends a loop of
// key reads, and the next reads the keys and the mouse twice. The first loop's cycle must not
// be taken for the second's (the second key was then read 50 ms late).
TEST_F(TimingTest, IdleSkippingFollowsALoopThatChangesItsPolls) {
    auto run = [](bool skipping) {
        platform::Machine machine(systemFonts().text8x16, systemFonts().graphics8x8);
        TestHost host;
        machine.attachHost(&host);
        machine.setIdleSkipping(skipping);
        for (const auto& [seconds, scan, typed] :
             {std::tuple<double, std::uint8_t, char>{0.3337, 0x1E, 'a'},
              std::tuple<double, std::uint8_t, char>{0.7071, 0x30, 'b'}})
            host.atSeconds(seconds, [scan, typed](platform::HostPort& m) {
                m.keyEvent({scan, false, true, typed});
                m.keyEvent({scan, false, false, 0});
            });
        std::vector<std::pair<std::string, GameTime>> read;
        std::string key;
        while ((key = machine.readKey()).empty()) {
        }
        read.emplace_back(key, machine.now());
        while ((key = machine.readKey()).empty()) {
            machine.mouseButtons();
            machine.mouseButtons();
        }
        read.emplace_back(key, machine.now());
        return read;
    };
    const auto spin = run(false);
    ASSERT_EQ(spin.size(), 2u);
    EXPECT_EQ(spin[1].first, "b");
    EXPECT_EQ(run(true), spin);
}

// A menu waiting for a key sees nothing for as long as nobody touches it: its run of idle
// polls must not wear out however long it lasts (an int's worth takes minutes of wall time).
struct KeyWait {
    GameTime keyAt = 0;
    std::string key;
    std::uint64_t syncs = 0;
};

KeyWait waitForKey(int idlePollsSoFar) {
    struct StateMachine : platform::Machine {
        using Machine::Machine;
        platform::MachineState& state() { return *impl_; }
    } machine(systemFonts().text8x16, systemFonts().graphics8x8);
    KeyWait wait;
    struct CountingHost : TestHost {
        std::uint64_t* count;
        void sync(platform::HostPort& m, GameTime now) override {
            ++*count;
            TestHost::sync(m, now);
        }
    } host;
    host.count = &wait.syncs;
    machine.attachHost(&host);
    host.atSeconds(20.0, [](platform::HostPort& m) {
        m.keyEvent({0x1E, false, true, 'a'});
        m.keyEvent({0x1E, false, false, 0});
    });
    machine.readKey();
    machine.mouseButtons();
    machine.state().idleRun = idlePollsSoFar;
    while ((wait.key = machine.readKey()).empty()) machine.mouseButtons();
    wait.keyAt = machine.now();
    return wait;
}

TEST_F(TimingTest, IdleSkippingOutlastsAnyLengthOfWaiting) {
    KeyWait fresh = waitForKey(1);
    KeyWait worn = waitForKey(std::numeric_limits<int>::max() - 3);
    EXPECT_EQ(worn.key, "a");
    EXPECT_EQ(worn.keyAt, fresh.keyAt);
    EXPECT_EQ(worn.syncs, fresh.syncs);  // still skipping
    EXPECT_LT(fresh.syncs, 2000u);       // 20 s of waiting, not 20000 quanta
}

// A host may let the game run far ahead of the wall clock only in a wait nothing but input
// can end: a clock read, a timer or some drawing in the loop each end it at a time of its own.
TEST_F(TimingTest, AWaitOnlyInputCanEndIsToldFromOthers) {
    struct Case {
        const char* name;
        bool timer;
        std::function<void(platform::Machine&)> round;
        bool inputOnly;
    };
    const std::vector<Case> cases = {
        {"keys and mouse", false,
         [](platform::Machine& m) {
             m.readKey();
             m.mouseButtons();
         },
         true},
        {"keys alone", false, [](platform::Machine& m) { m.readKey(); }, true},
        {"keys and the clock", false,
         [](platform::Machine& m) {
             m.readKey();
             m.clock();
         },
         false},
        {"keys under a timer", true, [](platform::Machine& m) { m.readKey(); }, false},
        {"keys and drawing", false,
         [](platform::Machine& m) {
             m.readKey();
             m.line(0, 0, 1, 1, 1);
         },
         false},
    };
    for (const Case& c : cases) {
        platform::Machine machine(systemFonts().text8x16, systemFonts().graphics8x8);
        struct WatchingHost : TestHost {
            int inputOnly = 0, other = 0;
            void sync(platform::HostPort& m, GameTime now) override {
                if (now > secondsToGameTime(0.1)) ++(m.waitingForInputOnly() ? inputOnly : other);
                TestHost::sync(m, now);
            }
            // As a window's: input may come at any moment.
            GameTime nextInputTime(GameTime now) override { return now + kNanosPerMilli; }
        } host;
        machine.attachHost(&host);
        machine.mouseReset();
        if (c.timer) machine.armTimer([] {}, 0.25);
        while (machine.now() < secondsToGameTime(0.5)) c.round(machine);
        if (c.inputOnly) {
            EXPECT_GT(host.inputOnly, 0) << c.name;
            EXPECT_EQ(host.other, 0) << c.name;
        } else {
            EXPECT_EQ(host.inputOnly, 0) << c.name;
            EXPECT_GT(host.other, 0) << c.name;
        }
        // A key found ends it at once.
        machine.keyEvent({0x1E, false, true, 'a'});
        machine.readKey();
        EXPECT_FALSE(machine.waitingForInputOnly()) << c.name;
    }
}

TEST_F(TimingTest, HostIsSyncedEveryQuantumOfGameTime) {
    std::vector<GameTime> syncs;
    struct RecordingHost : TestHost {
        std::vector<GameTime>* log;
        void sync(platform::HostPort& m, GameTime now) override {
            log->push_back(now);
            TestHost::sync(m, now);
        }
    } recorder;
    recorder.log = &syncs;
    machine().attachHost(&recorder);
    const GameTime fiveQuanta = 5 * platform::Machine::kSyncQuantum;
    const int reads = static_cast<int>(fiveQuanta / platform::cost::kReadPixel);
    for (int i = 0; i < reads; ++i) machine().readPixel(0, 0);
    ASSERT_EQ(syncs.size(), 5u);
    for (std::size_t i = 0; i < syncs.size(); ++i) {
        GameTime multiple = static_cast<GameTime>(i + 1) * platform::Machine::kSyncQuantum;
        EXPECT_GE(syncs[i], multiple);
        EXPECT_LT(syncs[i], multiple + platform::cost::kReadPixel);
    }
    machine().attachHost(&host());
}

}  // namespace
}  // namespace vex::test
