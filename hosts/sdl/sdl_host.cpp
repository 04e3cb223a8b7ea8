#include "hosts/sdl/sdl_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "hosts/common/screen_image.h"
#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/sdl_keys.h"

namespace vex::hosts {

namespace {

// Game time may run this far ahead of the wall clock before the host sleeps.
constexpr std::int64_t kAheadSlack_ns = 1'000'000;
// Further behind than this is a stall (debugger, suspended laptop): start afresh.
constexpr std::int64_t kStall_ns = 250'000'000;

}  // namespace

std::unique_ptr<SdlHost> SdlHost::create(const SdlHostSettings& settings, InputFeed& feed,
                                         platform::Machine& machine, std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int initialised;
    {
        QuietStderr quiet;
        initialised = SDL_Init(SDL_INIT_VIDEO);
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
    std::unique_ptr<SdlHost> host(new SdlHost(feed));
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    host->window_ = SDL_CreateWindow("VEXARON", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     320 * settings.scale, 240 * settings.scale, flags);
    if (host->window_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (host->renderer_ == nullptr) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(host->window_)), &mode) ==
            0 &&
        mode.refresh_rate > 0) {
        host->framePeriod_ = 1'000'000'000 / mode.refresh_rate;
    }
    SDL_ShowCursor(SDL_DISABLE);

    if (!settings.mute) {
        std::string audioError;
        host->audio_ = SdlAudio::open(audioError);
        if (host->audio_) {
            SdlAudio* audio = host->audio_.get();
            machine.setToneListener(
                [audio](const platform::ToneRecord& tone) { audio->queueTone(tone); });
        } else {
            std::fprintf(stderr, "vexaron: %s\n", audioError.c_str());
        }
    }
    return host;
}

SdlHost::~SdlHost() {
    if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
    if (screen_ != nullptr) SDL_DestroyTexture(screen_);
    audio_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::pace(platform::GameTime now) {
    std::int64_t wall = steadyNanos();
    if (!anchored_ || wall - (now + wallOffset_) > kStall_ns) {
        anchored_ = true;
        wallOffset_ = wall - now;
        if (audio_) audio_->setWallOffset(wallOffset_);
        return;
    }
    std::int64_t due = now + wallOffset_;
    if (due - wall > kAheadSlack_ns)
        std::this_thread::sleep_for(std::chrono::nanoseconds(due - wall));
}

void SdlHost::sync(platform::Machine& machine, platform::GameTime now) {
    pace(now);
    handleEvents(machine, now);
    feed_.service(machine, now);
    std::int64_t wall = steadyNanos();
    if (wall >= nextFrameWall_) {
        updateMouseCapture(machine);
        present(machine);
        nextFrameWall_ = std::max(nextFrameWall_ + framePeriod_, wall);
    }
}

platform::GameTime SdlHost::nextInputTime(platform::GameTime now) {
    // A scripted event lands at its own time, as in the headless run, not at the next
    // millisecond after it: a key a fraction late can miss a clock tick.
    const platform::GameTime next = std::min(now + platform::kNanosPerMilli, feed_.nextEventTime());
    return next <= now ? now + 1 : next;
}

void SdlHost::handleEvents(platform::Machine& machine, platform::GameTime now) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    focused_ = false;
                    feed_.releaseAll(machine, now);
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    focused_ = true;
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    dirty_ = true;
                } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (event.key.repeat != 0) break;  // the machine makes its own repeats
                bool enter = event.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                             event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
                if (enter && event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_ALT) != 0) {
                    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    dirty_ = true;
                    swallowEnterRelease_ = true;
                    break;
                }
                if (enter && event.type == SDL_KEYUP && swallowEnterRelease_) {
                    swallowEnterRelease_ = false;
                    break;
                }
                if (auto key = translateKey(event.key)) feed_.deliverKey(machine, now, *key);
                break;
            }
            case SDL_MOUSEMOTION:
                pendingDx_ += event.motion.xrel;
                pendingDy_ += event.motion.yrel;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                platform::MouseButton button;
                if (event.button.button == SDL_BUTTON_LEFT)
                    button = platform::MouseButton::Left;
                else if (event.button.button == SDL_BUTTON_RIGHT)
                    button = platform::MouseButton::Right;
                else if (event.button.button == SDL_BUTTON_MIDDLE)
                    button = platform::MouseButton::Middle;
                else
                    break;
                feed_.deliverMouseButton(machine, now, button, event.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            default:
                break;
        }
    }
    if (pendingDx_ != 0 || pendingDy_ != 0) {
        feed_.deliverMouseMove(machine, now, pendingDx_, pendingDy_);
        pendingDx_ = pendingDy_ = 0;
    }
}

void SdlHost::updateMouseCapture(platform::Machine& machine) {
    bool want = focused_ && machine.keyboardMode() == platform::KeyboardMode::Game;
    if (want != captured_) {
        SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
        captured_ = want;
    }
}

void SdlHost::present(const platform::Machine& machine) {
    RgbImage image = renderScreen(machine);
    // An unchanged screen costs nothing to keep showing.
    if (!dirty_ && image.rgb == shown_) return;
    dirty_ = false;
    shown_ = image.rgb;
    if (screen_ == nullptr || image.width != screenWidth_ || image.height != screenHeight_) {
        if (screen_ != nullptr) SDL_DestroyTexture(screen_);
        screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    image.width, image.height);
        if (screen_ == nullptr) return;
        SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
        screenWidth_ = image.width;
        screenHeight_ = image.height;
    }
    SDL_UpdateTexture(screen_, nullptr, image.rgb.data(), image.width * 3);

    // The largest 4:3 rectangle of the window, centred.
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    int width = std::min(outputWidth, outputHeight * 4 / 3);
    int height = width * 3 / 4;
    SDL_Rect target{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};

    int factor = std::max(1, width / image.width);
    if (sharp_ == nullptr || sharpWidth_ != image.width * factor ||
        sharpHeight_ != image.height * factor) {
        if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
        sharpWidth_ = image.width * factor;
        sharpHeight_ = image.height * factor;
        sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   sharpWidth_, sharpHeight_);
        if (sharp_ != nullptr) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (sharp_ != nullptr) {
        SDL_SetRenderTarget(renderer_, sharp_);
        SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, sharp_, nullptr, &target);
    } else {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, screen_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace vex::hosts
