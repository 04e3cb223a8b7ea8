#include "hosts/sdl/sdl_window.h"

#include <algorithm>

#include "hosts/common/overlay_text.h"
#include "hosts/sdl/quiet_stderr.h"

namespace vex::hosts {

namespace {

// An OpenGL renderer whose GL is a CPU rasteriser (no GPU, a virtual machine, Xvfb).
bool rendersInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
    if (SDL_strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (name == nullptr) return false;
    const char* text = reinterpret_cast<const char*>(name);
    return SDL_strstr(text, "llvmpipe") != nullptr || SDL_strstr(text, "softpipe") != nullptr ||
           SDL_strstr(text, "swrast") != nullptr || SDL_strstr(text, "Software") != nullptr;
}

bool isFullscreen(SDL_Window* window) {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const SdlHostSettings& settings, std::string& error) {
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
    self->scaling_ = settings.scaling;
    self->picture_.setCrt(settings.crt);
    self->placedAtStart_ = settings.windowX.has_value();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int x = settings.windowX.value_or(SDL_WINDOWPOS_CENTERED);
    const int y = settings.windowY.value_or(SDL_WINDOWPOS_CENTERED);
    self->window_.reset(SDL_CreateWindow("VEXARON", x, y, std::max(64, settings.windowWidth),
                                         std::max(64, settings.windowHeight), flags));
    if (!self->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Window* window = self->window_.get();
    self->renderer_.reset(SDL_CreateRenderer(window, -1, 0));
    if (self->renderer_ && SDL_getenv("SDL_RENDER_DRIVER") == nullptr &&
        rendersInSoftware(self->renderer_.get())) {
        // OpenGL drawn by the CPU costs far more than plain blits of the rows that changed.
        self->renderer_.reset();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        self->renderer_.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
    }
    if (!self->renderer_) {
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
    return self;
}

void SdlWindow::toggleFullscreen() {
    SDL_Window* window = window_.get();
    SDL_SetWindowFullscreen(window, isFullscreen(window) ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

void SdlWindow::rememberInto(HostPrefs& prefs) const {
    SDL_Window* window = window_.get();
    const bool full = isFullscreen(window);
    prefs.fullscreen = full;
    if (full) return;
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_GetWindowPosition(window, &x, &y);
    if (width > 0 && height > 0) {
        prefs.windowWidth = width;
        prefs.windowHeight = height;
    }
    // A window nobody moved stays centred next time.
    if (placedAtStart_ || moved_) {
        prefs.windowX = x;
        prefs.windowY = y;
    }
}

void SdlWindow::drawOverlay(const platform::HostPort& machine, Overlay& overlay,
                            const std::string& text, bool centred) {
    SDL_Renderer* renderer = renderer_.get();
    const int size = std::max(1, frameHeight_ / 240);
    if (text != overlay.text || size != overlay.size || !overlay.texture) {
        overlay.texture.reset();
        overlay.text = text;
        overlay.size = size;
        OverlayImage image = renderOverlayText(machine.graphicsFont(), text, size);
        overlay.texture.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                SDL_TEXTUREACCESS_STATIC, image.width,
                                                image.height));
        if (!overlay.texture) return;
        SDL_SetTextureBlendMode(overlay.texture.get(), SDL_BLENDMODE_BLEND);
        SDL_UpdateTexture(overlay.texture.get(), nullptr, image.argb.data(), image.width * 4);
    }
    int width = 0, height = 0;
    SDL_QueryTexture(overlay.texture.get(), nullptr, nullptr, &width, &height);
    const PixelRect picture = picture_.picture();
    SDL_Rect where{
        picture.x + (picture.width - width) / 2,
        centred ? picture.y + (picture.height - height) / 2 : picture.y + picture.height / 16,
        width, height};
    SDL_RenderCopy(renderer, overlay.texture.get(), nullptr, &where);
}

void SdlWindow::present(const platform::HostPort& machine, bool paused,
                        const std::string& message) {
    SDL_Renderer* renderer = renderer_.get();
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    if (outputWidth <= 0 || outputHeight <= 0) return;
    picture_.configure(scaling_, outputWidth, outputHeight);
    const auto [first, last] = picture_.update(machine);
    if (first == last && !dirty_) return;

    if (!frame_ || frameWidth_ != outputWidth || frameHeight_ != outputHeight) {
        frame_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, outputWidth, outputHeight));
        if (!frame_) return;
        frameWidth_ = outputWidth;
        frameHeight_ = outputHeight;
        SDL_UpdateTexture(frame_.get(), nullptr, picture_.pixels(), outputWidth * 4);
    } else if (first < last) {
        // Only the rows that changed go to the texture.
        SDL_Rect rows{0, first, outputWidth, last - first};
        SDL_UpdateTexture(frame_.get(), &rows,
                          picture_.pixels() + static_cast<std::size_t>(first) * outputWidth,
                          outputWidth * 4);
    }
    dirty_ = false;
    SDL_RenderCopy(renderer, frame_.get(), nullptr, nullptr);
    if (paused) drawOverlay(machine, pausedOverlay_, "PAUSED", true);
    if (!message.empty()) drawOverlay(machine, messageOverlay_, message, false);
    SDL_RenderPresent(renderer);
}

}  // namespace vex::hosts
