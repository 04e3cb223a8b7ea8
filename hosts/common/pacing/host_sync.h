// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

#include "platform/game_time.h"
#include "platform/machine.h"

namespace vex::hosts {

// Why the game stands still. Each reason is set and cleared on its own: coming back to the
// window does not end a pause the player asked for.
enum class PauseReason : std::uint8_t { Focus = 1, Manual = 2, Menu = 4, ReplayEnded = 8 };

// What the window host's sync needs from the window; SDL lives behind it.
class SyncWindow {
  public:
    virtual ~SyncWindow() = default;
    virtual std::int64_t wallNanos() = 0;
    // Sleeps until the wall clock reads `wall_ns` (or an event arrives while paused).
    virtual void waitUntil(std::int64_t wall_ns, bool paused) = 0;
    // Whether the last wait ended early for something from the display while the game was in
    // a wait only input can end (HostPort::waitingForInputOnly()).
    virtual bool wokenInInputWait() const { return false; }
    virtual void handleEvents(platform::GameTime now) = 0;
    // Shows the picture if it changed (or the overlay did).
    virtual void presentFrame() = 0;
    // Audio off and held keys released when pausing; audio back when resuming.
    virtual void pauseChanged(bool paused, platform::GameTime now) = 0;
};

// Keeps game time in step with the wall clock and stops it while paused: while paused, sync
// keeps the window alive but does not return to the machine, so no operation runs; on
// resuming, game time is anchored afresh to the wall clock so the game does not rush to catch
// up the paused time.
class HostSync {
  public:
    // Game time may run this far ahead of the wall clock before the host sleeps: far below a
    // frame, and each sleep saved is a wake-up the window host does not pay for.
    static constexpr std::int64_t kAheadSlack_ns = 3'000'000;
    // Further behind than this is a stall (debugger, suspended laptop): start afresh.
    static constexpr std::int64_t kStall_ns = 250'000'000;
    static constexpr std::int64_t kPausedFrame_ns = 16'666'667;
    // Woken early by the display still this far ahead, the game ran on over a wait only input could
    // end: it takes up again from the wall clock's reading, so that what it does with the input
    // is shown and heard now rather than when the wall clock would have caught up.
    static constexpr std::int64_t kWokenAhead_ns = 20'000'000;

    void sync(SyncWindow& window, platform::GameTime now);
    // Ahead by more than `ahead_ns`, the host sleeps until the game is `behind_ns` behind the
    // wall clock: a host that can hear the game that late (its sound a little later still)
    // wakes half as often for the same drift either way.
    void setSleepWindow(std::int64_t ahead_ns, std::int64_t behind_ns) {
        ahead_ns_ = ahead_ns;
        behind_ns_ = behind_ns;
    }

    void setPaused(PauseReason reason, bool on);
    bool paused() const { return reasons_ != 0; }
    bool pausedFor(PauseReason reason) const {
        return (reasons_ & static_cast<std::uint8_t>(reason)) != 0;
    }
    // wall ns = game time + offset.
    std::int64_t wallOffset() const { return wallOffset_; }
    bool anchored() const { return anchored_; }
    // The next sync takes game time and the wall clock as they stand then (after a jump of
    // either: a replay sought, its speed changed).
    void reanchor() { anchored_ = false; }
    // Told of every new anchor (the audio places tones by it).
    std::function<void(std::int64_t offset_ns)> anchorChanged;

  private:
    void anchor(platform::GameTime now, std::int64_t wall);

    std::uint8_t reasons_ = 0;
    bool anchored_ = false;
    std::int64_t wallOffset_ = 0;
    std::int64_t ahead_ns_ = kAheadSlack_ns;
    std::int64_t behind_ns_ = 0;
};

}  // namespace vex::hosts
