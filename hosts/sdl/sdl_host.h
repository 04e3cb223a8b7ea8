// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/input/input_feed.h"
#include "hosts/common/pacing/host_sync.h"
#include "hosts/common/pacing/pacing_log.h"
#include "hosts/common/prefs/options_menu.h"
#include "hosts/common/prefs/window_settings.h"
#include "hosts/common/replays/watch_control.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_handles.h"
#include "hosts/sdl/sdl_input.h"
#include "hosts/sdl/sdl_window.h"
#include "platform/host.h"

namespace vex::hosts {

// The game in a real window: paced to the wall clock, with pause, volume and the screenshot
// key. The window, the input and the sound are the three device parts it holds.
class SdlHost : public platform::Host, private SyncWindow, private InputOwner {
  public:
    // Nothing (and `error` set) when no window can be opened.
    static std::unique_ptr<SdlHost> create(const WindowSettings& settings, InputFeed& feed,
                                           platform::HostPort& machine, std::string& error);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void sync(platform::HostPort& machine, platform::GameTime now) override;
    platform::GameTime nextInputTime(platform::GameTime now) override;

    // Plays a replay: the viewer's keys drive `control`, none reaches the game. Set before the
    // game starts. The run first goes through the whole replay as fast as it can (every
    // moment is then near one kept on the way) and begins again from the start.
    void watch(WatchControl& control);
    // Whether tones go to the sound device now (not while seeking or faster than life).
    bool audible() const { return watch_ == nullptr || (speed_ == 1 && seekTarget_ < 0); }
    // Told of every tone the game asks for, beside the sound device (a kept game's digest).
    void hearTones(std::function<void(const platform::ToneRecord&)> heard) {
        toneHeard_ = std::move(heard);
    }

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
    void handleEvents(platform::GameTime now) override;
    void presentFrame() override;
    void pauseChanged(bool paused, platform::GameTime now) override;

    // InputOwner
    bool paused() const override { return sync_.paused(); }
    bool pausedByPlayer() const override { return sync_.pausedFor(PauseReason::Manual); }
    void togglePause() override;
    void windowKey(WindowKey key) override;
    void windowChanged(WindowChange change, platform::GameTime now) override;
    const KeyBindings& bindings() const override { return live_.keys; }
    bool menuOpen() const override { return menu_.isOpen(); }
    void openMenu() override;
    void closeMenu() override;
    bool menuWaitingForKey() const override { return menu_.waitingForKey(); }
    void menuKey(MenuKey key) override;
    void menuTyped(BoundKey key) override;
    void menuPointer(int x, int y, bool click) override;
    bool watching() const override { return watch_ != nullptr; }
    void viewerKey(ViewerKey key) override;

    // Watching: runs the game as fast as it goes to `target`, putting it back first when that
    // is quicker (which throws); a pause in force holds again there.
    void seekTo(platform::GameTime target, platform::GameTime now);
    void setSpeed(int speed);
    // Watching: at a sync, before pacing. True while the game races to a point sought.
    bool seeking(platform::GameTime now);
    std::string barText(platform::GameTime now) const;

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
    SdlLibrary library_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<SdlInput> input_;
    std::unique_ptr<SdlAudio> audio_;
    std::int64_t nextFrameWall_ = 0;
    std::int64_t nextPumpWall_ = 0;
    std::int64_t nextFullPumpWall_ = 0;  // pumped by then even if the display says nothing
    // With VEXARON_PACING_LOG set: the drift of every sync in play, written at the end.
    std::optional<PacingLog> pacing_;
    std::string pacingPath_;
    bool focused_ = true;
    std::function<void(const platform::ToneRecord&)> toneHeard_;
    WatchControl* watch_ = nullptr;
    // With VEXARON_SEEK_LOG set: each seek's target and its wall time to arrive, a line each.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> seekLog_{nullptr, &std::fclose};
    std::int64_t seekStartWall_ = 0;
    platform::GameTime seekTarget_ = -1;  // racing to it while not negative
    std::optional<platform::GameTime> thenSeek_;
    bool pausedBeforeSeek_ = false;
    std::optional<platform::GameTime> viewerSeek_;  // asked for during the event pump
    platform::GameTime shownNow_ = 0;
    int speed_ = 1;
    // Faster than life, the wall clock the pacing sees runs `speed_` times as fast from here.
    std::int64_t realBase_ = 0, fastBase_ = 0;
    std::string message_;
    std::int64_t messageUntil_ = 0;
};

}  // namespace vex::hosts
