// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/pacing/host_sync.h"

namespace vex::hosts {

void HostSync::anchor(platform::GameTime now, std::int64_t wall) {
    anchored_ = true;
    wallOffset_ = wall - now;
    if (anchorChanged) anchorChanged(wallOffset_);
}

void HostSync::setPaused(PauseReason reason, bool on) {
    const auto bit = static_cast<std::uint8_t>(reason);
    reasons_ = on ? (reasons_ | bit) : (reasons_ & ~bit);
}

void HostSync::sync(SyncWindow& window, platform::GameTime now) {
    std::int64_t wall = window.wallNanos();
    // Anchored at game time 0 and wall 1000 ms, a sync at game time 100 ms is due at 1100 ms. If
    // the wall clock already reads 1400 ms, it is 300 ms late, past the stall limit, and a new
    // anchor is taken without sleeping.
    if (!anchored_ || wall - (now + wallOffset_) > kStall_ns) {
        anchor(now, wall);
    } else if (const std::int64_t due = now + wallOffset_; due - wall > ahead_ns_) {
        window.waitUntil(due + behind_ns_, false);
        if (const std::int64_t woke = window.wallNanos();
            window.wokenInInputWait() && due - woke > kWokenAhead_ns)
            anchor(now, woke);
    }
    window.handleEvents(now);
    if (!paused()) return;

    window.pauseChanged(true, now);
    while (paused()) {
        window.presentFrame();
        window.waitUntil(window.wallNanos() + kPausedFrame_ns, true);
        window.handleEvents(now);
    }
    // Anchored before the window hears of the resume, so that the sound coming back already has
    // the new offset.
    anchor(now, window.wallNanos());
    window.pauseChanged(false, now);
}

}  // namespace vex::hosts
