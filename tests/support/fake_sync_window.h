// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window for HostSync with its own wall clock; `onEvents` plays the player.
#include <functional>
#include <vector>

#include "hosts/common/pacing/host_sync.h"

namespace vex::test {

inline constexpr std::int64_t kMs = 1'000'000;

class FakeSyncWindow : public hosts::SyncWindow {
  public:
    std::int64_t wall = 5'000 * kMs;
    std::function<void(int call, platform::GameTime now)> onEvents;
    int eventCalls = 0;
    int presents = 0;
    std::vector<bool> pauseChanges;
    std::vector<std::int64_t> waits;  // how long each wait was

    std::int64_t wallNanos() override { return wall; }
    void waitUntil(std::int64_t wall_ns, bool) override {
        waits.push_back(wall_ns - wall);
        if (wall_ns > wall) wall = wall_ns;
    }
    void handleEvents(platform::GameTime now) override {
        if (onEvents) onEvents(eventCalls, now);
        ++eventCalls;
    }
    void presentFrame() override { ++presents; }
    void pauseChanged(bool paused, platform::GameTime) override { pauseChanges.push_back(paused); }
};

}  // namespace vex::test
