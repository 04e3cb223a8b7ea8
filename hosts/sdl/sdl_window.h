// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/picture/overlay_text.h"
#include "hosts/common/picture/picture.h"
#include "hosts/common/prefs/window_settings.h"
#include "hosts/sdl/sdl_handles.h"
#include "hosts/sdl/x11_present.h"
#include "platform/host_port.h"

namespace vex::hosts {

// The options menu as the window shows it.
struct MenuView {
    std::vector<std::string> lines;
    int selected = -1;
};

// The window and what is shown in it: the screen scaled to the window's own pixels, the host's
// overlays on top, fullscreen on and off. The picture goes straight into the window's surface,
// only the rows that changed and only when something did: no renderer, so no GL context,
// which on a CPU-drawn GL costs more than the whole game.
class SdlWindow {
  public:
    // Nothing (and `error` set) when no window can be opened.
    static std::unique_ptr<SdlWindow> open(const WindowSettings& settings, std::string& error);
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False only when the display surely sent the window nothing since the last pump: one
    // read that finds nothing, where SDL's own pump reads several times.
    bool mayHaveEvents() const;
    // Sleeps `ns` or until the display sends the window something, whichever comes first;
    // true when it did. Without a display connection to watch, just sleeps.
    bool sleepUnlessEvents(std::int64_t ns) const;
    // The shortest time between two pictures worth showing.
    std::int64_t framePeriod() const { return framePeriod_; }
    // Fullscreen, the scaling and the CRT look as `settings` say, each only if it differs from
    // what is shown.
    void apply(const WindowSettings& settings);
    bool fullscreen() const;
    // The system's pointer, for the menu; hidden over the game.
    void showPointer(bool on);
    // Placed by the player (or the window manager).
    void noteMoved() { moved_ = true; }
    // Shown again in full at the next present (uncovered, resized, an overlay changed).
    void redraw();
    bool redrawWanted() const { return dirty_; }
    bool crt() const { return picture_.crt(); }
    // Shows the screen, and the overlays over it, if any of it changed since the last time.
    // With the menu, the menu stands in for the "PAUSED" box.
    // `bar` ("" for none) is a replay player's line along the bottom.
    void present(const platform::HostPort& machine, bool paused, const std::string& message,
                 const MenuView* menu, const std::string& bar);
    // The menu's line under a point of the window, as last shown.
    std::optional<int> menuLineAt(int x, int y) const;
    // Size, place and fullscreen as the player left them.
    void rememberInto(WindowSettings& settings) const;

  private:
    struct Overlay {
        OverlayImage image;
        std::string text;
        int size = 0;
        bool shown = false;
        int x = 0, y = 0;
    };
    SdlWindow() = default;
    // Makes the overlay show `text` ("" for none); true when that changes what is shown.
    enum class Place { Centre, Top, Bottom };
    bool placeOverlay(const platform::HostPort& machine, Overlay& overlay, const std::string& text,
                      Place place);
    bool placeMenu(const platform::HostPort& machine, const MenuView* menu);
    // Draws the area of the picture in the window's pixels (with its dimming and overlays):
    // within it only the columns of each row the picture redrew, or all of it when no columns
    // are given. `direct` (rows `stride` apart): the picture was drawn into them itself, and is
    // finished where it lies; else it is converted into the surface.
    void show(std::uint32_t* direct, int stride, SDL_Surface* surface, PixelRect area,
              std::span<const ColumnSpan> columns, const std::vector<PlacedOverlay>& overlays);

    std::optional<SdlSubsystem> video_;
    SdlPtr<SDL_Window> window_;
    // The X display's own present, when it has one; else SDL's window surface.
    std::unique_ptr<X11Present> x11_;
    void* xDisplay_ = nullptr;    // the X connection, when the window is on one
    int width_ = 0, height_ = 0;  // of the picture last drawn
    std::pair<int, int> onScreen_{0, 0};
    Uint64 sizeCheckDue_ = 0;  // SDL ticks
    Overlay pausedOverlay_, messageOverlay_, menuOverlay_, barOverlay_;
    MenuView menuShown_;
    PixelRect menuFor_;  // the picture the menu was sized for
    bool pointerShown_ = false;
    bool dimmed_ = false;
    ScalingMode scaling_ = ScalingMode::Sharp;
    bool placedAtStart_ = false;
    bool moved_ = false;
    bool dirty_ = true;  // to be redrawn even if the screen is unchanged
    std::int64_t framePeriod_ = 16'666'667;
    Picture picture_;
    // The picture with the overlays, for a window that takes another pixel format.
    std::vector<std::uint32_t> shown_;
};

}  // namespace vex::hosts
