// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sdl_window.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "hosts/common/pacing/stop_signal.h"
#include "hosts/sdl/quiet_stderr.h"

// Last: the X11 headers define names like None and Status.
#include <SDL_syswm.h>

namespace vex::hosts {

namespace {

constexpr Uint64 kSizeCheck_ms = 1000;

// The window's size on the screen, or 0 by 0 when unknown. SDL takes a window to be as large
// as the display as soon as it asks for fullscreen; without a window manager to grant that,
// the window stays as it was.
std::pair<int, int> sizeOnScreen(SDL_Window* window) {
#ifdef VEX_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XWindowAttributes attributes;
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0)
        return {attributes.width, attributes.height};
#else
    (void)window;
#endif
    return {0, 0};
}

void* xDisplayOf(SDL_Window* window) {
#ifdef VEX_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.display;
#else
    (void)window;
#endif
    return nullptr;
}

#ifdef VEX_HAVE_X11
// Xlib calls this when the connection to the X server is lost (the server ended, the session
// closed) and ends the program once it returns: the game's record is saved first.
int onDisplayLost(Display* display) {
    endAtOnce(std::string("lost the connection to the display ") + DisplayString(display) +
              "; the game ends");
}
#endif

// Whether some display shows a good corner of `window` (32 by 32 pixels at least).
bool showsEnough(const SDL_Rect& window) {
    constexpr int kEnough = 32;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{}, shown{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&window, &bounds, &shown) &&
            shown.w >= std::min(kEnough, window.w) && shown.h >= std::min(kEnough, window.h))
            return true;
    }
    return false;
}

bool isFullscreen(SDL_Window* window) {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowSettings& settings, std::string& error) {
    std::unique_ptr<SdlWindow> self(new SdlWindow());
    {
        QuietStderr quiet;
        self->video_.emplace(SDL_INIT_VIDEO);
    }
    if (!self->video_->started()) {
        error = std::string("cannot open a window: ") + SDL_GetError() +
                " (no display? try --headless)";
        return nullptr;
    }
    // SDL falls back to an invisible window when there is no display; that is no window.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (asked == nullptr || *asked == '\0') &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        error = "no display to open a window on (is DISPLAY set? or run with --headless)";
        return nullptr;
    }
    self->placedAtStart_ = settings.x.has_value();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int x = settings.x.value_or(SDL_WINDOWPOS_CENTERED);
    int y = settings.y.value_or(SDL_WINDOWPOS_CENTERED);
    int width = std::max(64, settings.width);
    int height = std::max(64, settings.height);
    // No bigger than the display shows (host.conf may come from a larger one).
    SDL_Rect usable{};
    const SDL_Point place{x, y};
    const int display = settings.x ? std::max(0, SDL_GetPointDisplayIndex(&place)) : 0;
    if (SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        width = std::min(width, usable.w);
        height = std::min(height, usable.h);
    }
    // A place kept from other displays (a monitor since unplugged) may show nothing of the
    // window, or too little to take hold of: it opens in the middle of the first one then.
    if (settings.x && settings.y && !showsEnough(SDL_Rect{x, y, width, height})) {
        x = y = SDL_WINDOWPOS_CENTERED;
        self->placedAtStart_ = false;
    }
    self->window_.reset(SDL_CreateWindow("VEXARON", x, y, width, height, flags));
    if (!self->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Window* window = self->window_.get();
    if (SDL_strcmp(driver, "x11") == 0) {
        // X11 takes the surface's rows as they are; without this SDL would put a GL renderer
        // behind the surface.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // VEXARON_SDL_PRESENT set: SDL's own, for a server that does not take ours well.
    if (const char* sdl = SDL_getenv("VEXARON_SDL_PRESENT"); sdl == nullptr || *sdl == '\0')
        self->x11_ = X11Present::open(window);
    if (!self->x11_ && SDL_GetWindowSurface(window) == nullptr) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window)), &mode) == 0 &&
        mode.refresh_rate > 0) {
        // More than 60 pictures a second shows nothing new of a 70 Hz game drawn in passes.
        self->framePeriod_ = std::max<std::int64_t>(16'666'667, 1'000'000'000 / mode.refresh_rate);
    }
    SDL_ShowCursor(SDL_DISABLE);
    self->xDisplay_ = xDisplayOf(window);
#ifdef VEX_HAVE_X11
    if (self->xDisplay_ != nullptr) XSetIOErrorHandler(onDisplayLost);
#endif
    self->apply(settings);
    return self;
}

bool SdlWindow::mayHaveEvents() const {
#ifdef VEX_HAVE_X11
    // Counts what Xlib and XCB hold as well as what waits on the connection.
    if (xDisplay_ != nullptr) return XPending(static_cast<Display*>(xDisplay_)) > 0;
#endif
    return true;
}

bool SdlWindow::sleepUnlessEvents(std::int64_t ns) const {
#ifdef VEX_HAVE_X11
    if (xDisplay_ != nullptr) {
        auto* display = static_cast<Display*>(xDisplay_);
        if (XPending(display) > 0) return true;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                               static_cast<long>(ns % 1'000'000'000)};
        return ppoll(&connection, 1, &timeout, nullptr) > 0;
    }
#endif
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    return false;
}

void SdlWindow::apply(const WindowSettings& settings) {
    if (settings.fullscreen != fullscreen()) {
        SDL_SetWindowFullscreen(window_.get(),
                                settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        redraw();
    }
    if (settings.scaling != scaling_) {
        scaling_ = settings.scaling;
        width_ = height_ = 0;  // configured afresh at the next present
    }
    if (settings.crt != crt()) picture_.setCrt(settings.crt);
}

void SdlWindow::redraw() {
    dirty_ = true;
    sizeCheckDue_ = 0;
}

bool SdlWindow::fullscreen() const {
    return isFullscreen(window_.get());
}

void SdlWindow::showPointer(bool on) {
    if (on == pointerShown_) return;
    pointerShown_ = on;
    SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
}

std::optional<int> SdlWindow::menuLineAt(int x, int y) const {
    const Overlay& menu = menuOverlay_;
    if (!menu.shown || x < menu.x || x >= menu.x + menu.image.width) return std::nullopt;
    const int line =
        overlayLineAt(y - menu.y, static_cast<int>(menuShown_.lines.size()), menu.size);
    if (y < menu.y || line < 0) return std::nullopt;
    return line;
}

void SdlWindow::rememberInto(WindowSettings& settings) const {
    SDL_Window* window = window_.get();
    const bool full = isFullscreen(window);
    settings.fullscreen = full;
    if (full) return;
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(window, &width, &height);
    // After a fullscreen no window manager granted, SDL keeps the display's size as the window's.
    if (const auto [realWidth, realHeight] = sizeOnScreen(window);
        realWidth > 0 && realHeight > 0) {
        width = realWidth;
        height = realHeight;
    }
    SDL_GetWindowPosition(window, &x, &y);
    if (width > 0 && height > 0) {
        settings.width = width;
        settings.height = height;
    }
    // A window nobody moved stays centred next time.
    if (placedAtStart_ || moved_) {
        settings.x = x;
        settings.y = y;
    }
}

bool SdlWindow::placeOverlay(const platform::HostPort& machine, Overlay& overlay,
                             const std::string& text, Place place) {
    const bool wasShown = overlay.shown;
    const int wasX = overlay.x, wasY = overlay.y;
    overlay.shown = !text.empty();
    if (!overlay.shown) return wasShown;
    // The player's bar is smaller, along the very bottom, over as little of the game as it can.
    const int size = std::max(1, height_ / (place == Place::Bottom ? 360 : 240));
    const bool redrawn = text != overlay.text || size != overlay.size;
    if (redrawn) {
        overlay.text = text;
        overlay.size = size;
        overlay.image = renderOverlayText(machine.graphicsFont(), text, size);
    }
    const PixelRect picture = picture_.picture();
    overlay.x = picture.x + (picture.width - overlay.image.width) / 2;
    switch (place) {
        case Place::Centre:
            overlay.y = picture.y + (picture.height - overlay.image.height) / 2;
            break;
        case Place::Top:
            overlay.y = picture.y + picture.height / 16;
            break;
        case Place::Bottom:
            overlay.y = picture.y + picture.height - overlay.image.height;
            break;
    }
    return !wasShown || redrawn || overlay.x != wasX || overlay.y != wasY;
}

bool SdlWindow::placeMenu(const platform::HostPort& machine, const MenuView* menu) {
    Overlay& overlay = menuOverlay_;
    const bool wasShown = overlay.shown;
    overlay.shown = menu != nullptr;
    if (!overlay.shown) return wasShown;
    const PixelRect picture = picture_.picture();
    const bool redrawn = !wasShown || picture.width != menuFor_.width ||
                         picture.height != menuFor_.height || menu->lines != menuShown_.lines ||
                         menu->selected != menuShown_.selected;
    if (redrawn) {
        menuShown_ = *menu;
        menuFor_ = picture;
        // As large as the "PAUSED" box's letters, but never wider or taller than the picture.
        const OverlayImage unit =
            renderOverlayLines(machine.graphicsFont(), menu->lines, menu->selected, 1);
        overlay.size = std::max(1, std::min({height_ / 240, picture.width * 9 / 10 / unit.width,
                                             picture.height * 9 / 10 / unit.height}));
        overlay.image = overlay.size == 1 ? unit
                                          : renderOverlayLines(machine.graphicsFont(), menu->lines,
                                                               menu->selected, overlay.size);
    }
    const int wasX = overlay.x, wasY = overlay.y;
    overlay.x = picture.x + (picture.width - overlay.image.width) / 2;
    overlay.y = picture.y + (picture.height - overlay.image.height) / 2;
    return redrawn || overlay.x != wasX || overlay.y != wasY;
}

void SdlWindow::present(const platform::HostPort& machine, bool paused, const std::string& message,
                        const MenuView* menu, const std::string& bar) {
    SDL_Surface* surface = nullptr;
    int width = 0, height = 0;
    if (x11_) {
        SDL_GetWindowSize(window_.get(), &width, &height);
    } else if ((surface = SDL_GetWindowSurface(window_.get())) != nullptr) {
        width = surface->w;
        height = surface->h;
    }
    if (width <= 0 || height <= 0) return;
    if (const Uint64 now = SDL_GetTicks64(); now >= sizeCheckDue_) {
        onScreen_ = sizeOnScreen(window_.get());
        sizeCheckDue_ = now + kSizeCheck_ms;
    }
    // The surface's top left corner is what the screen shows of it.
    if (onScreen_.first > 0 && onScreen_.second > 0) {
        width = std::min(width, onScreen_.first);
        height = std::min(height, onScreen_.second);
    }
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        picture_.configure(scaling_, width_, height_);
        dirty_ = true;
    }
    // The X display's buffer and the usual surface take the picture's rows as they are: they
    // are drawn where the window takes them from, with no frame of their own.
    std::uint32_t* direct = nullptr;
    int stride = 0;
    if (x11_) {
        direct = x11_->pixels(width_, height_, stride);
        if (direct == nullptr) {
            // No buffer for this size: SDL's surface from the next picture on.
            x11_.reset();
            redraw();
            return;
        }
    } else {
        const Uint32 format = surface->format->format;
        if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
            surface->pitch % 4 == 0)
            direct = static_cast<std::uint32_t*>(surface->pixels);
        stride = surface->pitch / 4;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    }
    picture_.drawInto(direct, stride);
    PictureChange change = picture_.update(machine);
    PixelRect area = change.area;
    // A change of overlay or of dimming is rare: the whole window is drawn again.
    // The player's bar says itself whether the replay is paused.
    bool changed =
        placeOverlay(machine, pausedOverlay_,
                     paused && menu == nullptr && bar.empty() ? "PAUSED" : "", Place::Centre);
    changed = placeOverlay(machine, messageOverlay_, message, Place::Top) || changed;
    changed = placeOverlay(machine, barOverlay_, bar, Place::Bottom) || changed;
    changed = placeMenu(machine, menu) || changed;
    if (paused != dimmed_) {
        dimmed_ = paused;
        changed = true;
    }
    const bool whole = changed || dirty_;
    if (whole && direct != nullptr && !change.all) {
        // What was shown over the picture, or dimmed, is where it is drawn: all of it afresh.
        picture_.invalidate();
        change = picture_.update(machine);
    }
    if (whole) area = {0, 0, width_, height_};
    dirty_ = false;
    if (!area.empty()) {
        std::vector<PlacedOverlay> overlays;
        for (const Overlay* overlay :
             {&pausedOverlay_, &menuOverlay_, &messageOverlay_, &barOverlay_})
            if (overlay->shown) overlays.push_back({&overlay->image, overlay->x, overlay->y});
        show(direct, stride, surface, area, whole ? std::span<const ColumnSpan>() : change.columns,
             overlays);
    }
    if (surface != nullptr && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (area.empty()) return;
    if (x11_) {
        x11_->put(area.x, area.y, area.width, area.height);
        return;
    }
    const SDL_Rect shownArea{area.x, area.y, area.width, area.height};
    SDL_UpdateWindowSurfaceRects(window_.get(), &shownArea, 1);
}

void SdlWindow::show(std::uint32_t* direct, int stride, SDL_Surface* surface, PixelRect area,
                     std::span<const ColumnSpan> columns,
                     const std::vector<PlacedOverlay>& overlays) {
    // Within the area, only what each row had redrawn: a shot near the top and the base
    // at the bottom leave the rows between them as they were.
    auto compose = [&](std::uint32_t* out, int outStride) {
        auto one = [&](PixelRect part) {
            if (direct != nullptr)
                composeInPlace(out, outStride, width_, height_, part, dimmed_, overlays);
            else
                composeArea(picture_.pixels(), width_, height_, part, dimmed_, overlays, out,
                            outStride);
        };
        if (columns.empty()) {
            one(area);
            return;
        }
        for (int y = area.y; y < area.y + area.height; ++y) {
            const ColumnSpan span = columns[y];
            if (!span.empty()) one({span.first, y, span.last - span.first, 1});
        }
    };
    if (direct != nullptr) {
        // Dimmed or drawn over, the rows just drawn are finished where they lie.
        if (dimmed_ || !overlays.empty()) compose(direct, stride);
        return;
    }
    const Uint32 format = surface->format->format;
    shown_.resize(static_cast<std::size_t>(width_) * height_);
    compose(shown_.data(), width_);
    SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888,
                      shown_.data() + static_cast<std::size_t>(area.y) * width_ + area.x,
                      width_ * 4, format,
                      static_cast<std::uint8_t*>(surface->pixels) +
                          static_cast<std::size_t>(area.y) * surface->pitch +
                          static_cast<std::size_t>(area.x) * surface->format->BytesPerPixel,
                      surface->pitch);
}

}  // namespace vex::hosts
