#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/host_prefs.h"
#include "hosts/common/picture.h"
#include "hosts/sdl/sdl_handles.h"
#include "hosts/sdl/sdl_settings.h"
#include "platform/host_port.h"

namespace vex::hosts {

// The window and what is shown in it: the screen scaled to the window's own pixels (HiDPI
// included), the host's overlays on top, fullscreen on and off.
class SdlWindow {
  public:
    // Nothing (and `error` set) when no window can be opened.
    static std::unique_ptr<SdlWindow> open(const SdlHostSettings& settings, std::string& error);
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // The shortest time between two pictures worth showing.
    std::int64_t framePeriod() const { return framePeriod_; }
    void toggleFullscreen();
    // Placed by the player (or the window manager).
    void noteMoved() { moved_ = true; }
    // Shown again in full at the next present (uncovered, resized, an overlay changed).
    void redraw() { dirty_ = true; }
    // The CRT look over the picture, on or off.
    void setCrt(bool on) { picture_.setCrt(on); }
    bool crt() const { return picture_.crt(); }
    // Shows the screen, and the overlays over it, if any of it changed since the last time.
    void present(const platform::HostPort& machine, bool paused, const std::string& message);
    // Size, place and fullscreen as the player left them.
    void rememberInto(HostPrefs& prefs) const;

  private:
    struct Overlay {
        SdlPtr<SDL_Texture> texture;
        std::string text;
        int size = 0;
    };
    SdlWindow() = default;
    void drawOverlay(const platform::HostPort& machine, Overlay& overlay, const std::string& text,
                     bool centred);

    std::optional<SdlSubsystem> video_;
    SdlPtr<SDL_Window> window_;
    SdlPtr<SDL_Renderer> renderer_;
    SdlPtr<SDL_Texture> frame_;  // the picture at the window's own resolution
    int frameWidth_ = 0, frameHeight_ = 0;
    Overlay pausedOverlay_, messageOverlay_;
    ScalingMode scaling_ = ScalingMode::Sharp;
    bool placedAtStart_ = false;
    bool moved_ = false;
    bool dirty_ = true;  // to be redrawn even if the screen is unchanged
    std::int64_t framePeriod_ = 16'666'667;
    Picture picture_;
};

}  // namespace vex::hosts
