// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/input/input_feed.h"
#include "hosts/common/pacing/frame_pacer.h"
#include "hosts/common/pacing/host_sync.h"
#include "hosts/common/pacing/pacing_log.h"
#include "hosts/common/prefs/options_menu.h"
#include "hosts/common/prefs/window_settings.h"
#include "hosts/common/replays/watch_player.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_handles.h"
#include "hosts/sdl/sdl_input.h"
#include "hosts/sdl/sdl_window.h"
#include "platform/host.h"

namespace vex::hosts {

// The game in a real window: paced to the wall clock, with pause, volume and the screenshot
// key. The window, the input and the sound are the three device parts it holds.
class SdlHost : public platform::Host, private SyncWindow, private WindowEvents {
  public:
    // Nothing (and `error` set) when no window can be opened.
    static std::unique_ptr<SdlHost> create(const WindowSettings& settings, InputFeed& feed,
                                           platform::HostPort& machine, std::string& error);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void sync(platform::HostPort& machine, platform::GameTime now) override;
    platform::GameTime nextInputTime(platform::GameTime now) override;
    void pictureWhole(platform::HostPort& machine, platform::GameTime now) override;

    // Plays a replay: the viewer's keys drive `control`, none reaches the game. Set before the
    // game starts. The run first goes through the whole replay as fast as it can (every
    // moment is then near one kept on the way) and begins again from the start.
    void watch(WatchControl& control);
    // Whether tones go to the sound device now (not while seeking or faster than life).
    bool audible() const { return !player_ || player_->audible(); }
    // Told when the player switches the mouse on or off in the menu: the game's course then
    // depends on more than its input.
    void onMouseSwitched(std::function<void()> switched) { mouseSwitched_ = std::move(switched); }
    // The F1 menu, for what the program offers in it (a game to submit).
    OptionsMenu& menu() { return menu_; }

    // The settings as the player left them: `settings` are those the run opened with.
    void rememberInto(WindowSettings& settings) const;
    // For a host destroyed just before the process ends: the exit closes the window and the
    // devices, sooner than SDL would.
    static void leaveDevicesToExit() { sdlLeftToExit = true; }

  private:
    SdlHost(InputFeed& feed, const WindowSettings& settings, platform::HostPort& machine)
        : feed_(feed), machine_(&machine), live_(settings) {}

    // SyncWindow
    std::int64_t wallNanos() override;
    void waitUntil(std::int64_t wall_ns, bool paused) override;
    bool wokenInInputWait() const override {
        return eventsWaiting_ && machine_->waitingForInputOnly();
    }
    void handleEvents(platform::GameTime now) override;
    void presentFrame() override;
    void pauseChanged(bool paused, platform::GameTime now) override;

    // WindowEvents
    void act(const GateAction& action) override;
    void windowChanged(WindowChange change) override;

    // Sleeps until `wall_ns` (steady clock), showing the frames that fall due meanwhile; wakes
    // early for anything from the display.
    void sleepShowingFrames(std::int64_t wall_ns);
    // Shows a frame if one is due and the picture is whole; true when it did.
    bool offerFrame();
    // Whether a frame now would show anything new: an unchanged screen is not worth a
    // wake-up (the title screen waits for a key for minutes).
    bool frameHasNews() const;
    // The game waits for input alone, with nothing sounding: it may run on far ahead of the
    // wall clock, since nothing it shows or sounds changes until input comes.
    bool quietInputWait(platform::GameTime now) const;

    void togglePause();
    void windowKey(WindowKey key);
    void openMenu();
    void closeMenu();
    void menuKey(MenuKey key);
    void menuTyped(BoundKey key);
    void menuPointer(int x, int y, bool click);
    void viewerKey(ViewerKey key);

    // Puts into effect what changed in live_ since `before`.
    void applyChanges(const WindowSettings& before);
    void changeVolume(int step);
    void takeScreenshot();
    void showMessage(const std::string& text);
    void updateMouseCapture();

    InputFeed& feed_;
    platform::HostPort* machine_;
    // The player's settings as they stand, changed by the menu and the window's keys.
    WindowSettings live_;
    HostSync sync_;
    OptionsMenu menu_{sync_};
    InputGate gate_{feed_, sync_, &menu_};
    SdlLibrary library_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<SdlInput> input_;
    std::unique_ptr<SdlAudio> audio_;
    FramePacer pacer_;
    // A sleep put off until the picture is whole, so that frames can show during it (steady
    // clock; 0 for none).
    std::int64_t deferredWake_ = 0;
    platform::GameTime deferredAt_ = 0;
    std::int64_t nextPumpWall_ = 0;
    std::uint64_t shownVersion_ = ~std::uint64_t{0};  // the screen version last presented
    bool eventsWaiting_ = false;  // a sleep ended for the display's events: pump them next
    // The last sleep found nothing from the display, and nothing has used it since: the next
    // look for events need not ask it again.
    bool displayQuiet_ = false;
    std::int64_t nextFullPumpWall_ = 0;  // pumped by then even if the display says nothing
    platform::GameTime lastSyncAt_ = 0;
    platform::GameTime soundingUntil_ = 0;  // when the last tone queued ends
    // With VEXARON_PACING_LOG set: the drift of every sync in play, written at the end.
    std::optional<PacingLog> pacing_;
    std::string pacingPath_;
    std::function<void()> mouseSwitched_;
    std::unique_ptr<WatchPlayer> player_;  // watching a replay
    std::string message_;
    std::int64_t messageUntil_ = 0;
};

}  // namespace vex::hosts
