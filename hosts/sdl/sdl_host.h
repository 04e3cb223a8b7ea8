#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/common/input_feed.h"
#include "hosts/sdl/sdl_audio.h"
#include "platform/host.h"

namespace vex::hosts {

struct SdlHostSettings {
    bool fullscreen = false;
    int scale = 3;
    bool mute = false;
};

// The game in a real window: paced to the wall clock, with sound, keyboard and mouse.
class SdlHost : public platform::Host {
  public:
    // Nothing (and `error` set) when no window can be opened.
    static std::unique_ptr<SdlHost> create(const SdlHostSettings& settings, InputFeed& feed,
                                           platform::Machine& machine, std::string& error);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void sync(platform::Machine& machine, platform::GameTime now) override;
    platform::GameTime nextInputTime(platform::GameTime now) override;

  private:
    SdlHost(InputFeed& feed) : feed_(feed) {}
    void pace(platform::GameTime now);
    void handleEvents(platform::Machine& machine, platform::GameTime now);
    void updateMouseCapture(platform::Machine& machine);
    void present(const platform::Machine& machine);

    InputFeed& feed_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;  // the screen in its own pixels
    SDL_Texture* sharp_ = nullptr;   // whole-number enlargement of it
    int screenWidth_ = 0, screenHeight_ = 0;
    int sharpWidth_ = 0, sharpHeight_ = 0;
    std::unique_ptr<SdlAudio> audio_;
    bool anchored_ = false;
    std::int64_t wallOffset_ = 0;  // wall ns = game time + offset
    std::int64_t framePeriod_ = 16'666'667;
    std::int64_t nextFrameWall_ = 0;
    bool focused_ = true;
    bool captured_ = false;
    bool dirty_ = true;                // the window needs redrawing even if the screen is unchanged
    std::vector<std::uint8_t> shown_;  // the pixels last presented
    bool swallowEnterRelease_ = false;
    int pendingDx_ = 0, pendingDy_ = 0;
};

}  // namespace vex::hosts
