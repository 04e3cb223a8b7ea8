#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/frame_scaler.h"
#include "hosts/common/gamepad_map.h"
#include "hosts/common/host_prefs.h"
#include "hosts/common/host_sync.h"
#include "hosts/common/input_feed.h"
#include "hosts/common/pacing_log.h"
#include "hosts/sdl/sdl_audio.h"
#include "platform/host.h"

namespace vex::hosts {

struct SdlHostSettings {
    bool fullscreen = false;
    int windowWidth = 960;
    int windowHeight = 720;
    std::optional<int> windowX, windowY;
    ScalingMode scaling = ScalingMode::Sharp;
    int volume = 100;
    bool mute = false;
    // A scripted run must not wait for a focus that never comes back.
    bool pauseOnFocusLoss = true;
};

// The game in a real window: paced to the wall clock, with sound, keyboard, mouse and
// gamepads, pause, volume and the screenshot key.
class SdlHost : public platform::Host, private SyncWindow {
  public:
    // Nothing (and `error` set) when no window can be opened.
    static std::unique_ptr<SdlHost> create(const SdlHostSettings& settings, InputFeed& feed,
                                           platform::HostPort& machine, std::string& error);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void sync(platform::HostPort& machine, platform::GameTime now) override;
    platform::GameTime nextInputTime(platform::GameTime now) override;

    // Window size and place, fullscreen and volume as the player left them.
    void rememberInto(HostPrefs& prefs) const;

  private:
    SdlHost(InputFeed& feed, const SdlHostSettings& settings) : feed_(feed), settings_(settings) {}

    // SyncWindow
    std::int64_t wallNanos() override;
    void waitUntil(std::int64_t wall_ns, bool paused) override;
    void handleEvents(platform::GameTime now) override;
    void presentFrame() override;
    void pauseChanged(bool paused, platform::GameTime now) override;

    void handleKey(const SDL_KeyboardEvent& key, platform::GameTime now);
    void handleController(const SDL_Event& event, platform::GameTime now);
    void deliverPad(const GamepadMapper::Output& output, platform::GameTime now);
    void toggleManualPause();
    void changeVolume(int step);
    void takeScreenshot();
    void showMessage(const std::string& text, std::int64_t duration_ns);
    void updateMouseCapture();
    struct Overlay {
        SDL_Texture* texture = nullptr;
        std::string text;
        int size = 0;
    };
    void drawOverlay(Overlay& overlay, const std::string& text, bool centred);

    InputFeed& feed_;
    SdlHostSettings settings_;
    platform::HostPort* machine_ = nullptr;
    HostSync sync_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frame_ = nullptr;  // the picture at the window's own resolution
    int frameWidth_ = 0, frameHeight_ = 0;
    Overlay pausedOverlay_, messageOverlay_;
    bool moved_ = false;  // placed by the player (or the window manager) since it opened
    std::unique_ptr<SdlAudio> audio_;
    ScreenReader reader_;
    ScreenPixels pixels_;
    FrameScaler scaler_;
    std::int64_t framePeriod_ = 16'666'667;
    std::int64_t nextFrameWall_ = 0;
    // With VEXARON_PACING_LOG set: the drift of every sync in play, written at the end.
    std::optional<PacingLog> pacing_;
    std::string pacingPath_;
    bool focused_ = true;
    bool captured_ = false;
    bool dirty_ = true;  // the window needs redrawing even if the screen is unchanged
    bool swallowEnterRelease_ = false;
    std::vector<SDL_Scancode> swallowed_;  // pressed while paused or as the pause key
    int pendingDx_ = 0, pendingDy_ = 0;
    int volume_ = 100;
    std::string message_;
    std::int64_t messageUntil_ = 0;
    struct Pad {
        SDL_GameController* controller;
        GamepadMapper mapper;
    };
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace vex::hosts
