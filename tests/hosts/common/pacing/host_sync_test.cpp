// SPDX-License-Identifier: GPL-3.0-or-later
// Pausing the window host: while paused, sync keeps the window alive but never returns to
// the machine; on resuming, game time is tied afresh to the wall clock.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "hosts/common/pacing/host_sync.h"
#include "support/fake_sync_window.h"
#include "support/machine_fixture.h"

namespace vex::hosts {
namespace {

constexpr std::int64_t kMs = test::kMs;
using FakeWindow = test::FakeSyncWindow;

TEST(HostSync, PausedSyncDoesNotReturnAndResumesWithoutRushing) {
    HostSync sync;
    FakeWindow window;
    sync.sync(window, 0);  // anchors: wall 5 s is game time 0
    const std::int64_t before = sync.wallOffset();

    std::vector<platform::GameTime> seen;
    window.onEvents = [&](int call, platform::GameTime now) {
        seen.push_back(now);
        if (call == 1) sync.setPaused(PauseReason::Manual, true);
        if (call == 60) sync.setPaused(PauseReason::Manual, false);
    };
    window.wall += kMs;
    sync.sync(window, kMs);
    // It stayed inside one sync for the whole pause, showing frames and reading events.
    EXPECT_EQ(window.eventCalls, 61);
    EXPECT_GE(window.presents, 59);
    for (platform::GameTime now : seen) EXPECT_EQ(now, kMs);
    EXPECT_EQ(window.pauseChanges, (std::vector<bool>{true, false}));
    // About a second of wall time went by; the game owes none of it.
    const std::int64_t paused = sync.wallOffset() - before;
    EXPECT_GE(paused, 59 * HostSync::kPausedFrame_ns);
    window.waits.clear();
    window.wall += kMs / 2;
    sync.sync(window, 2 * kMs);  // half a millisecond early: no sleep, no catching up
    EXPECT_TRUE(window.waits.empty());
    EXPECT_EQ(sync.wallOffset() - before, paused);
}

TEST(HostSync, FocusBackDoesNotEndThePlayersPause) {
    HostSync sync;
    sync.setPaused(PauseReason::Manual, true);
    sync.setPaused(PauseReason::Focus, true);
    sync.setPaused(PauseReason::Focus, false);
    EXPECT_TRUE(sync.paused());
    EXPECT_TRUE(sync.pausedFor(PauseReason::Manual));
    sync.setPaused(PauseReason::Manual, false);
    EXPECT_FALSE(sync.paused());
}

TEST(HostSync, AheadOfTheWallClockItSleepsBehindByAStallItStartsAfresh) {
    HostSync sync;
    FakeWindow window;
    sync.sync(window, 0);
    sync.sync(window, 10 * kMs);  // 10 ms of game time at once: wait for the wall clock
    ASSERT_EQ(window.waits.size(), 1u);
    EXPECT_EQ(window.waits[0], 10 * kMs);
    // A host that may lag 3 ms sleeps 3 ms longer, and then runs on behind without a sleep.
    sync.setSleepWindow(4 * kMs, 3 * kMs);
    sync.sync(window, 14 * kMs);
    sync.sync(window, 20 * kMs);
    sync.sync(window, 22 * kMs);
    ASSERT_EQ(window.waits.size(), 2u);
    EXPECT_EQ(window.waits[1], 13 * kMs);
    window.wall += 2'000 * kMs;  // a suspended laptop
    std::vector<std::int64_t> anchors;
    sync.anchorChanged = [&](std::int64_t offset) { anchors.push_back(offset); };
    sync.sync(window, 23 * kMs);
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0], window.wall - 23 * kMs);
}

// A key that ends a sleep early while the game ran far ahead over a wait only input could end
// starts the game afresh from the wall clock: what it does with the key shows now. Anywhere
// else an early wake keeps the anchor (the game catches up the usual way).
TEST(HostSync, WokenFarAheadInAWaitForInputItStartsAfreshFromTheWallClock) {
    struct Case {
        const char* name;
        std::int64_t ahead;    // game time past the wall clock at the sync
        std::int64_t wokenAt;  // into the sleep; 0 for a sleep to its end
        bool inputWait;
        bool startsAfresh;
    };
    const Case cases[] = {
        {"a key in a long wait for one", 100 * kMs, 10 * kMs, true, true},
        {"a key while the game waits on something else", 100 * kMs, 10 * kMs, false, false},
        {"a key just past the usual band", 10 * kMs, 2 * kMs, true, false},
        {"the whole sleep slept", 100 * kMs, 0, true, false},
    };
    for (const Case& c : cases) {
        struct WakingWindow : FakeWindow {
            std::int64_t wokenAt = 0;
            bool inputWait = false, woken = false;
            void waitUntil(std::int64_t wall_ns, bool paused) override {
                woken = wokenAt > 0;
                FakeWindow::waitUntil(woken ? wall + wokenAt : wall_ns, paused);
            }
            bool wokenInInputWait() const override { return woken && inputWait; }
        } window;
        window.wokenAt = c.wokenAt;
        window.inputWait = c.inputWait;
        HostSync sync;
        sync.sync(window, 0);
        const std::int64_t offset = sync.wallOffset();
        sync.sync(window, c.ahead);
        ASSERT_EQ(window.waits.size(), 1u) << c.name;
        if (c.startsAfresh)
            EXPECT_EQ(c.ahead + sync.wallOffset(), window.wall) << c.name;
        else
            EXPECT_EQ(sync.wallOffset(), offset) << c.name;
    }
}

// The machine itself: a pause in the middle of a busy loop adds no game time, and none of
// the game's operations runs while it lasts.
class PausedMachine : public platform::Host {
  public:
    HostSync pacer;
    FakeWindow window;
    void sync(platform::HostPort&, platform::GameTime now) override { pacer.sync(window, now); }
    platform::GameTime nextInputTime(platform::GameTime now) override { return now + kMs; }
};

TEST(HostSync, NoGameTimePassesWhilePaused) {
    platform::Machine machine(test::systemFonts().text8x16, test::systemFonts().graphics8x8);
    PausedMachine host;
    std::vector<platform::GameTime> duringPause;
    host.window.onEvents = [&](int call, platform::GameTime) {
        if (call == 20) host.pacer.setPaused(PauseReason::Focus, true);
        if (host.pacer.paused()) duringPause.push_back(machine.now());
        if (call == 200) host.pacer.setPaused(PauseReason::Focus, false);
    };
    machine.attachHost(&host);
    const platform::GameTime start = machine.now();
    const std::int64_t wallStart = host.window.wall;
    machine.sleep(1);
    const platform::GameTime gameSpent = machine.now() - start;
    machine.attachHost(nullptr);

    ASSERT_GT(duringPause.size(), 100u);
    for (platform::GameTime t : duringPause) EXPECT_EQ(t, duringPause.front());
    // Wall time covered the game's second and the pause; game time only the second.
    EXPECT_GE(gameSpent, platform::kNanosPerSecond);
    EXPECT_LT(gameSpent, platform::kNanosPerSecond + 10 * kMs);
    EXPECT_GE(host.window.wall - wallStart, gameSpent + 150 * HostSync::kPausedFrame_ns);
}

}  // namespace
}  // namespace vex::hosts
