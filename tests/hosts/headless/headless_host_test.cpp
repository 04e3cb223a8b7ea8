// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "hosts/headless/headless_host.h"
#include "support/machine_fixture.h"

namespace vex::hosts {
namespace {

using platform::GameTime;
constexpr std::int64_t kMs = 1'000'000;

class FakeWall : public SyncWindow {
  public:
    std::int64_t wall = 7'000 * kMs;
    int reads = 0;
    std::vector<std::int64_t> waits;  // how long each wait was

    std::int64_t wallNanos() override {
        ++reads;
        return wall;
    }
    void waitUntil(std::int64_t wall_ns, bool) override {
        waits.push_back(wall_ns - wall);
        wall = std::max(wall, wall_ns);
    }
    void handleEvents(GameTime) override {}
    void presentFrame() override {}
    void pauseChanged(bool, GameTime) override {}
};

// Game time races until far beyond anything a script names, then keeps to the wall clock so
// that an idle run of any length cannot run out of it.
TEST(HeadlessHost, KeepsToTheWallClockOnlyFromItsHorizonOn) {
    platform::Machine machine(test::systemFonts().text8x16, test::systemFonts().graphics8x8);
    InputFeed feed;
    FakeWall wall;
    const GameTime horizon = 10'000 * kMs;
    HeadlessHost host(feed, horizon, &wall);

    host.sync(machine, 1'000 * kMs);
    host.sync(machine, horizon - 1);
    EXPECT_EQ(wall.reads, 0);  // racing: the wall clock is never looked at

    host.sync(machine, horizon);
    host.sync(machine, horizon + 50 * kMs);  // 50 ms of game time with no wall time gone
    host.sync(machine, horizon + 100 * kMs);
    EXPECT_EQ(wall.waits, (std::vector<std::int64_t>{50 * kMs, 50 * kMs}));
    EXPECT_EQ(wall.wall, 7'100 * kMs);

    wall.wall += 500 * kMs;  // the wall ran ahead (a slow step): no wait, no catching up
    host.sync(machine, horizon + 150 * kMs);
    EXPECT_EQ(wall.waits.size(), 2u);
}

}  // namespace
}  // namespace vex::hosts
