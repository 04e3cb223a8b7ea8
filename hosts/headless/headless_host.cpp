// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vex::hosts {

namespace {

// The wall clock with nothing to show and no events to handle.
class SteadyWall : public SyncWindow {
  public:
    std::int64_t wallNanos() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void waitUntil(std::int64_t wall_ns, bool) override {
        std::this_thread::sleep_for(std::chrono::nanoseconds(wall_ns - wallNanos()));
    }
    void handleEvents(platform::GameTime) override {}
    void presentFrame() override {}
    void pauseChanged(bool, platform::GameTime) override {}
};

SyncWindow& steadyWall() {
    static SteadyWall wall;
    return wall;
}

}  // namespace

HeadlessHost::HeadlessHost(InputFeed& feed, platform::GameTime pacedFrom, SyncWindow* wall)
    : feed_(feed), pacedFrom_(pacedFrom), wall_(wall ? *wall : steadyWall()) {}

void HeadlessHost::sync(platform::HostPort& machine, platform::GameTime now) {
    if (now >= pacedFrom_) pacer_.sync(wall_, now);
    feed_.service(machine, now);
}

platform::GameTime HeadlessHost::nextInputTime(platform::GameTime now) {
    // Nothing scheduled: the machine may idle for an hour at a time (a signal still ends it
    // at the next sync).
    constexpr platform::GameTime kFar = 3600 * platform::kNanosPerSecond;
    platform::GameTime next = feed_.nextEventTime();
    if (next <= now) return now + 1;
    return std::min(next, now + kFar);
}

}  // namespace vex::hosts
