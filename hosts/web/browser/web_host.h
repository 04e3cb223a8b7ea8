// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/common/input/input_feed.h"
#include "hosts/common/input/input_gate.h"
#include "hosts/common/pacing/frame_pacer.h"
#include "hosts/common/pacing/host_sync.h"
#include "hosts/common/picture/screen_source.h"
#include "hosts/common/replays/watch_player.h"
#include "hosts/web/browser/page_input.h"
#include "hosts/web/browser/web_audio.h"
#include "hosts/web/browser/web_storage.h"
#include "platform/host.h"

namespace vex::hosts {

// The game in a web page, on the page's own thread: at its syncs the host paces game time to
// the wall clock by sleeping (the page runs meanwhile), takes what the page's handlers left in
// PageInput, draws the canvas and feeds the sound. It sleeps once a frame, at a moment the
// picture is whole, and shows that frame when it wakes; input from the page wakes it at once.
class WebHost : public platform::Host, private SyncWindow {
  public:
    // `fast`: game time as fast as it computes (for tests), no sound.
    // `pauseOnFocusLoss`: off for scripted runs, which must not wait for a focus.
    // `settings`: where the run's record is kept; none for a replay, which keeps nothing.
    WebHost(InputFeed& feed, StoredSettings* settings, bool fast, bool pauseOnFocusLoss);

    void sync(platform::HostPort& machine, platform::GameTime now) override;
    platform::GameTime nextInputTime(platform::GameTime now) override;
    void pictureWhole(platform::HostPort& machine, platform::GameTime now) override;

    // Plays a replay: the page's viewer controls drive `control`; nothing reaches the game.
    void watch(WatchControl& control);

    // After the run: the screen as it was left, and the settings as the game left them.
    void finish(const platform::HostPort& machine);

  private:
    std::int64_t wallNanos() override;
    void waitUntil(std::int64_t wall_ns, bool paused) override;
    void handleEvents(platform::GameTime now) override;
    void presentFrame() override;
    void pauseChanged(bool paused, platform::GameTime now) override;

    void draw(const platform::HostPort& machine);
    // Shows the frame when one is due and the picture is whole; true when it did.
    bool offerFrame();
    // Sleeps until `wall_ns`, or the next frame if a new picture waits for it, and shows the
    // frame; input from the page ends the sleep early.
    void sleepShowingFrame(std::int64_t wall_ns);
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
    ScreenReader screen_{ScreenReader::Order::RgbaBytes};
    FramePacer pacer_;
    // A sleep put off to the next whole picture: until when, and since what game time.
    std::int64_t deferredWake_ = 0;
    platform::GameTime deferredAt_ = 0;
    bool shownSinceYield_ = false;
    std::uint64_t shownVersion_ = ~std::uint64_t{0};  // the screen's version the canvas shows
    // Keys pressed lately, the last of them at pressedAt_ (game time).
    std::vector<platform::KeyEvent> pressedNow_;
    platform::GameTime pressedAt_ = 0;
    int shownScreen_ = -1;
    int framesSinceSave_ = 0;
    bool paused_ = false;
    std::unique_ptr<WatchPlayer> player_;  // watching a replay
    std::array<int, 8> shownWatchState_{-1};
    std::int64_t nextYieldWall_ = 0;
};

}  // namespace vex::hosts
