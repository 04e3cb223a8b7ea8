#include "hosts/sdl/sdl_host.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "hosts/common/overlay_text.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/screenshot_path.h"
#include "hosts/common/stop_signal.h"
#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/sdl_keys.h"

namespace vex::hosts {

namespace {

constexpr std::int64_t kMessage_ns = 1'500'000'000;
constexpr int kShotWidth = 1280;
constexpr int kShotHeight = 960;

std::optional<PadButton> padButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        default:
            return std::nullopt;
    }
}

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

}  // namespace

std::unique_ptr<SdlHost> SdlHost::create(const SdlHostSettings& settings, InputFeed& feed,
                                         platform::HostPort& machine, std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Pads keep working when another window has the focus only if asked; we pause then anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    int initialised;
    {
        QuietStderr quiet;
        initialised = SDL_Init(SDL_INIT_VIDEO);
        // No pad support is no reason to stop.
        if (initialised == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    if (initialised != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError() +
                " (no display? try --headless)";
        return nullptr;
    }
    // SDL falls back to an invisible window when there is no display; that is no window.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (asked == nullptr || *asked == '\0') &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        error = "no display to open a window on (is DISPLAY set? or run with --headless)";
        return nullptr;
    }
    std::unique_ptr<SdlHost> host(new SdlHost(feed, settings));
    if (const char* pacing = std::getenv("VEXARON_PACING_LOG"); pacing != nullptr && *pacing) {
        host->pacing_.emplace();
        host->pacingPath_ = pacing;
    }
    host->machine_ = &machine;
    host->volume_ = std::clamp(settings.volume, 0, 100);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int x = settings.windowX.value_or(SDL_WINDOWPOS_CENTERED);
    const int y = settings.windowY.value_or(SDL_WINDOWPOS_CENTERED);
    host->window_ = SDL_CreateWindow("VEXARON", x, y, std::max(64, settings.windowWidth),
                                     std::max(64, settings.windowHeight), flags);
    if (host->window_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    host->renderer_ = SDL_CreateRenderer(host->window_, -1, 0);
    if (host->renderer_ != nullptr && SDL_getenv("SDL_RENDER_DRIVER") == nullptr &&
        rendersInSoftware(host->renderer_)) {
        // OpenGL drawn by the CPU costs far more than plain blits of the rows that changed.
        SDL_DestroyRenderer(host->renderer_);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (host->renderer_ == nullptr) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(host->window_)), &mode) ==
            0 &&
        mode.refresh_rate > 0) {
        // More than 60 pictures a second shows nothing new of a 70 Hz game drawn in passes.
        host->framePeriod_ = std::max<std::int64_t>(16'666'667, 1'000'000'000 / mode.refresh_rate);
    }
    SDL_ShowCursor(SDL_DISABLE);

    if (!settings.mute) {
        std::string audioError;
        host->audio_ = SdlAudio::open(audioError);
        if (host->audio_) {
            SdlAudio* audio = host->audio_.get();
            audio->setVolume(host->volume_);
            machine.setToneListener(
                [audio](const platform::ToneRecord& tone) { audio->queueTone(tone); });
            host->sync_.anchorChanged = [audio](std::int64_t offset) {
                audio->setWallOffset(offset);
            };
        } else {
            std::fprintf(stderr, "vexaron: %s\n", audioError.c_str());
        }
    }
    return host;
}

SdlHost::~SdlHost() {
    if (pacing_) {
        std::string error;
        if (!pacing_->write(pacingPath_, error))
            std::fprintf(stderr, "vexaron: %s\n", error.c_str());
    }
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    for (Overlay* overlay : {&pausedOverlay_, &messageOverlay_})
        if (overlay->texture != nullptr) SDL_DestroyTexture(overlay->texture);
    if (frame_ != nullptr) SDL_DestroyTexture(frame_);
    audio_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::rememberInto(HostPrefs& prefs) const {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    prefs.fullscreen = full;
    if (!full) {
        int width = 0, height = 0, x = 0, y = 0;
        SDL_GetWindowSize(window_, &width, &height);
        SDL_GetWindowPosition(window_, &x, &y);
        if (width > 0 && height > 0) {
            prefs.windowWidth = width;
            prefs.windowHeight = height;
        }
        // A window nobody moved stays centred next time.
        if (settings_.windowX || moved_) {
            prefs.windowX = x;
            prefs.windowY = y;
        }
    }
    if (audio_) prefs.volume = volume_;
}

std::int64_t SdlHost::wallNanos() {
    return steadyNanos();
}

void SdlHost::waitUntil(std::int64_t wall_ns, bool paused) {
    const std::int64_t wait = wall_ns - steadyNanos();
    if (wait <= 0) return;
    if (paused)
        SDL_WaitEventTimeout(nullptr, static_cast<int>(wait / 1'000'000) + 1);
    else
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
}

void SdlHost::sync(platform::HostPort& machine, platform::GameTime now) {
    machine_ = &machine;
    sync_.sync(*this, now);
    if (pacing_ && machine.keyboardMode() == platform::KeyboardMode::Game)
        pacing_->add(now - (steadyNanos() - sync_.wallOffset()));
    feed_.service(machine, now);
    const std::int64_t wall = steadyNanos();
    if (wall >= nextFrameWall_) {
        updateMouseCapture();
        presentFrame();
        nextFrameWall_ = std::max(nextFrameWall_ + framePeriod_, wall);
    }
}

platform::GameTime SdlHost::nextInputTime(platform::GameTime now) {
    // A scripted event lands at its own time, as in the headless run, not at the next
    // millisecond after it.
    const platform::GameTime next = std::min(now + platform::kNanosPerMilli, feed_.nextEventTime());
    return next <= now ? now + 1 : next;
}

void SdlHost::pauseChanged(bool paused, platform::GameTime now) {
    if (paused) {
        feed_.releaseAll(*machine_, now);
        for (auto& [id, pad] : pads_) pad.mapper.releaseAll();
        pendingDx_ = pendingDy_ = 0;
    }
    if (audio_) audio_->setPaused(paused);
    updateMouseCapture();
    dirty_ = true;
    presentFrame();
}

void SdlHost::toggleManualPause() {
    sync_.setPaused(PauseReason::Manual, !sync_.pausedFor(PauseReason::Manual));
}

void SdlHost::handleEvents(platform::GameTime now) {
    // Ctrl+C must end a paused game too, which never gets back to the feed.
    if (stopRequested()) throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    focused_ = false;
                    feed_.releaseAll(*machine_, now);
                    if (settings_.pauseOnFocusLoss) sync_.setPaused(PauseReason::Focus, true);
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    focused_ = true;
                    sync_.setPaused(PauseReason::Focus, false);
                } else if (event.window.event == SDL_WINDOWEVENT_MOVED) {
                    moved_ = true;
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    dirty_ = true;
                } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                handleKey(event.key, now);
                break;
            case SDL_MOUSEMOTION:
                if (sync_.paused()) break;
                pendingDx_ += event.motion.xrel;
                pendingDy_ += event.motion.yrel;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (sync_.paused() && event.type == SDL_MOUSEBUTTONDOWN) break;
                platform::MouseButton button;
                if (event.button.button == SDL_BUTTON_LEFT)
                    button = platform::MouseButton::Left;
                else if (event.button.button == SDL_BUTTON_RIGHT)
                    button = platform::MouseButton::Right;
                else if (event.button.button == SDL_BUTTON_MIDDLE)
                    button = platform::MouseButton::Middle;
                else
                    break;
                feed_.deliverMouseButton(*machine_, now, button, event.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                handleController(event, now);
                break;
            default:
                break;
        }
    }
    if (pendingDx_ != 0 || pendingDy_ != 0) {
        feed_.deliverMouseMove(*machine_, now, pendingDx_, pendingDy_);
        pendingDx_ = pendingDy_ = 0;
    }
}

void SdlHost::handleKey(const SDL_KeyboardEvent& key, platform::GameTime now) {
    if (key.repeat != 0) return;  // the machine makes its own repeats
    const SDL_Scancode code = key.keysym.scancode;
    const bool down = key.type == SDL_KEYDOWN;
    // A key whose press the game never saw does not send it a release either.
    if (!down) {
        auto held = std::find(swallowed_.begin(), swallowed_.end(), code);
        if (held != swallowed_.end()) {
            swallowed_.erase(held);
            return;
        }
    }
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (enter && down && (key.keysym.mod & KMOD_ALT) != 0) {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        dirty_ = true;
        swallowEnterRelease_ = true;
        return;
    }
    if (enter && !down && swallowEnterRelease_) {
        swallowEnterRelease_ = false;
        return;
    }
    // The window's own keys never reach the game.
    if (code == SDL_SCANCODE_F12 || code == SDL_SCANCODE_F9 || code == SDL_SCANCODE_F10) {
        if (down && code == SDL_SCANCODE_F12) takeScreenshot();
        if (down && code == SDL_SCANCODE_F9) changeVolume(-kVolumeStep);
        if (down && code == SDL_SCANCODE_F10) changeVolume(kVolumeStep);
        return;
    }
    const bool pauseKey = code == SDL_SCANCODE_PAUSE;
    if (down && isPauseKeyInPlay(code == SDL_SCANCODE_P, pauseKey, machine_->keyboardMode())) {
        toggleManualPause();
        swallowed_.push_back(code);
        return;
    }
    if (down && sync_.paused()) {
        // P (or Pause) also resumes a pause that began in play; other keys wait.
        if ((code == SDL_SCANCODE_P || pauseKey) && sync_.pausedFor(PauseReason::Manual))
            toggleManualPause();
        swallowed_.push_back(code);
        return;
    }
    if (auto translated = translateKey(key)) feed_.deliverKey(*machine_, now, *translated);
}

void SdlHost::deliverPad(const GamepadMapper::Output& output, platform::GameTime now) {
    for (const platform::KeyEvent& key : output.keys) {
        // While paused only releases go through; presses wait for the game to run.
        if (sync_.paused() && key.pressed) continue;
        feed_.deliverKey(*machine_, now, key);
    }
    if (output.pauseToggle) toggleManualPause();
}

void SdlHost::handleController(const SDL_Event& event, platform::GameTime now) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
            if (controller == nullptr) return;
            const SDL_JoystickID id =
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (pads_.count(id) != 0) {
                SDL_GameControllerClose(controller);
                return;
            }
            pads_.emplace(id, Pad{controller, GamepadMapper{}});
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto pad = pads_.find(event.cdevice.which);
            if (pad == pads_.end()) return;
            deliverPad(pad->second.mapper.releaseAll(), now);
            SDL_GameControllerClose(pad->second.controller);
            pads_.erase(pad);
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto pad = pads_.find(event.cbutton.which);
            auto button = padButton(event.cbutton.button);
            if (pad == pads_.end() || !button) return;
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            const PadScreen screen = padScreenOf(machine_->screenMode(), machine_->keyboardMode());
            // Start resumes a pause from any screen it began on.
            if (down && sync_.paused() && *button == PadButton::Start) {
                if (sync_.pausedFor(PauseReason::Manual)) toggleManualPause();
                return;
            }
            deliverPad(pad->second.mapper.button(*button, down, screen), now);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto pad = pads_.find(event.caxis.which);
            if (pad == pads_.end()) return;
            PadAxis axis = PadAxis::Other;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) axis = PadAxis::LeftX;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) axis = PadAxis::LeftY;
            deliverPad(pad->second.mapper.axis(axis, event.caxis.value), now);
            return;
        }
        default:
            return;
    }
}

void SdlHost::changeVolume(int step) {
    volume_ = std::clamp(volume_ + step, 0, 100);
    if (audio_) audio_->setVolume(volume_);
    showMessage(audio_ ? "VOLUME " + std::to_string(volume_) + "%" : "NO SOUND", kMessage_ns);
}

void SdlHost::showMessage(const std::string& text, std::int64_t duration_ns) {
    message_ = text;
    messageUntil_ = steadyNanos() + duration_ns;
    dirty_ = true;
}

void SdlHost::takeScreenshot() {
    const std::string directory = screenshotDirectory(std::getenv("XDG_PICTURES_DIR"));
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string path = screenshotPath(directory, local, [](const std::string& candidate) {
        struct stat info;
        return ::stat(candidate.c_str(), &info) == 0;
    });
    ScreenPixels screen;
    ScreenReader reader;
    reader.read(*machine_, screen);
    RgbImage image{kShotWidth, kShotHeight,
                   scaledRgb(screen, ScalingMode::Sharp, kShotWidth, kShotHeight)};
    std::string error;
    if (writePng(path, image, error)) {
        std::printf("vexaron: screenshot %s\n", path.c_str());
        std::fflush(stdout);
        showMessage("SCREENSHOT SAVED", kMessage_ns);
    } else {
        std::fprintf(stderr, "vexaron: %s\n", error.c_str());
        showMessage("SCREENSHOT FAILED", kMessage_ns);
    }
}

void SdlHost::updateMouseCapture() {
    const bool want =
        focused_ && !sync_.paused() && machine_->keyboardMode() == platform::KeyboardMode::Game;
    if (want != captured_) {
        SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
        captured_ = want;
    }
}

void SdlHost::drawOverlay(Overlay& overlay, const std::string& text, bool centred) {
    const int size = std::max(1, frameHeight_ / 240);
    if (text != overlay.text || size != overlay.size || overlay.texture == nullptr) {
        if (overlay.texture != nullptr) SDL_DestroyTexture(overlay.texture);
        overlay.text = text;
        overlay.size = size;
        OverlayImage image = renderOverlayText(machine_->graphicsFont(), text, size);
        overlay.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STATIC, image.width, image.height);
        if (overlay.texture == nullptr) return;
        SDL_SetTextureBlendMode(overlay.texture, SDL_BLENDMODE_BLEND);
        SDL_UpdateTexture(overlay.texture, nullptr, image.argb.data(), image.width * 4);
    }
    int width = 0, height = 0;
    SDL_QueryTexture(overlay.texture, nullptr, nullptr, &width, &height);
    const PixelRect picture = scaler_.picture();
    SDL_Rect where{
        picture.x + (picture.width - width) / 2,
        centred ? picture.y + (picture.height - height) / 2 : picture.y + picture.height / 16,
        width, height};
    SDL_RenderCopy(renderer_, overlay.texture, nullptr, &where);
}

void SdlHost::presentFrame() {
    if (machine_ == nullptr) return;
    reader_.read(*machine_, pixels_);
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    if (outputWidth <= 0 || outputHeight <= 0) return;
    scaler_.configure(settings_.scaling, outputWidth, outputHeight);
    const auto [first, last] = scaler_.update(pixels_);

    if (!message_.empty() && steadyNanos() >= messageUntil_) {
        message_.clear();
        dirty_ = true;
    }
    if (first == last && !dirty_) return;

    if (frame_ == nullptr || frameWidth_ != outputWidth || frameHeight_ != outputHeight) {
        if (frame_ != nullptr) SDL_DestroyTexture(frame_);
        frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   outputWidth, outputHeight);
        if (frame_ == nullptr) return;
        frameWidth_ = outputWidth;
        frameHeight_ = outputHeight;
        SDL_UpdateTexture(frame_, nullptr, scaler_.pixels(), outputWidth * 4);
    } else if (first < last) {
        // Only the rows that changed go to the texture.
        SDL_Rect rows{0, first, outputWidth, last - first};
        SDL_UpdateTexture(frame_, &rows,
                          scaler_.pixels() + static_cast<std::size_t>(first) * outputWidth,
                          outputWidth * 4);
    }
    dirty_ = false;
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    if (sync_.paused()) drawOverlay(pausedOverlay_, "PAUSED", true);
    if (!message_.empty()) drawOverlay(messageOverlay_, message_, false);
    SDL_RenderPresent(renderer_);
}

}  // namespace vex::hosts
