// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/common/input/input_feed.h"
#include "hosts/common/input/input_gate.h"
#include "hosts/common/pacing/host_sync.h"
#include "hosts/common/picture/picture.h"
#include "hosts/common/replays/watch_player.h"
#include "hosts/web/browser/page_input.h"
#include "hosts/web/browser/web_audio.h"
#include "hosts/web/browser/web_storage.h"
#include "platform/host.h"

namespace vex::hosts {

// The game in a web page, on the page's own thread: at its syncs the host paces game time to
// the wall clock by sleeping (the page runs meanwhile), takes what the page's handlers left in
// PageInput, draws the canvas and feeds the sound.
class WebHost : public platform::Host, private SyncWindow {
  public:
    // `fast`: game time as fast as it computes (for tests), no sound.
    // `pauseOnFocusLoss`: off for scripted runs, which must not wait for a focus.
    // `settings`: where the run's record is kept; none for a replay, which keeps nothing.
    WebHost(InputFeed& feed, StoredSettings* settings, bool fast, bool pauseOnFocusLoss);

    void sync(platform::HostPort& machine, platform::GameTime now) override;
    platform::GameTime nextInputTime(platform::GameTime now) override;

    // Plays a replay: the page's viewer controls drive `control`; nothing reaches the game.
    void watch(WatchControl& control);

    // After the run: the screen as it was left, and the settings as the game left them.
    void finish(const platform::HostPort& machine);
    // Between runs: redraws after a resize.
    void idle(const platform::HostPort& machine);

  private:
    std::int64_t wallNanos() override;
    void waitUntil(std::int64_t wall_ns, bool paused) override;
    void handleEvents(platform::GameTime now) override;
    void presentFrame() override;
    void pauseChanged(bool paused, platform::GameTime now) override;

    void draw(const platform::HostPort& machine);
    void handleViewer(PageInput& page, platform::GameTime now);
    void showWatchState(platform::GameTime now);

    InputFeed& feed_;
    StoredSettings* settings_;
    bool fast_;
    platform::HostPort* machine_ = nullptr;
    HostSync sync_;
    InputGate gate_{feed_, sync_, nullptr};
    bool focused_ = true;
    WebAudio audio_;
    Picture picture_;
    std::vector<std::uint32_t> rgba_;
    platform::GameTime nextPace_ = 0;
    std::int64_t nextFrameWall_ = 0;
    int shownScreen_ = -1;
    int framesSinceSave_ = 0;
    bool paused_ = false;
    std::unique_ptr<WatchPlayer> player_;  // watching a replay
    std::array<int, 8> shownWatchState_{-1};
    std::int64_t nextYieldWall_ = 0;
};

}  // namespace vex::hosts
