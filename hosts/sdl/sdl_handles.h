// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <SDL.h>

#include <atomic>
#include <memory>

#include "hosts/sdl/sdl_environment.h"

namespace vex::hosts {

// Set once the process is about to end with all it keeps written: from then on SDL's
// windows, devices and subsystems are left open for the exit to free. Closing them would
// show the player nothing, yet the sound device alone waits out two buffers as it closes.
inline std::atomic<bool> sdlLeftToExit{false};

// SDL objects freed by their owners' destructors, in reverse order of making.
struct SdlFree {
    void operator()(SDL_Window* window) const {
        if (!sdlLeftToExit) SDL_DestroyWindow(window);
    }
    void operator()(SDL_GameController* pad) const { SDL_GameControllerClose(pad); }
};

template <typename T>
using SdlPtr = std::unique_ptr<T, SdlFree>;

// SDL itself, for as long as the window host lives: each device part starts its own
// subsystem, and this shuts down whatever is left after the last of them.
class SdlLibrary {
  public:
    SdlLibrary() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Pads keep working when another window has the focus only if asked; we pause then.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
        prepareEnvironmentForSdl();
    }
    ~SdlLibrary() {
        if (!sdlLeftToExit) SDL_Quit();
    }
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;
};

// One SDL subsystem, started for the part that owns this and stopped with it.
class SdlSubsystem {
  public:
    explicit SdlSubsystem(Uint32 flags) : flags_(SDL_InitSubSystem(flags) == 0 ? flags : 0) {}
    ~SdlSubsystem() {
        if (flags_ != 0 && !sdlLeftToExit) SDL_QuitSubSystem(flags_);
    }
    SdlSubsystem(const SdlSubsystem&) = delete;
    SdlSubsystem& operator=(const SdlSubsystem&) = delete;
    bool started() const { return flags_ != 0; }

  private:
    Uint32 flags_;
};

// An open audio device, closed with its owner. Left to the exit it is only paused, so that it
// calls back no more: SDL waits out two buffers as it closes a device.
class SdlAudioDevice {
  public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() { close(); }
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // False, with SDL's error to tell, when no device opens.
    bool open(const SDL_AudioSpec& want, SDL_AudioSpec& have, int allowedChanges) {
        close();
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowedChanges);
        return id_ != 0;
    }
    // From here on the device's callback is never called again.
    void close() {
        if (id_ == 0) return;
        if (sdlLeftToExit)
            SDL_PauseAudioDevice(id_, 1);
        else
            SDL_CloseAudioDevice(id_);
        id_ = 0;
    }
    void setPaused(bool paused) {
        if (id_ != 0) SDL_PauseAudioDevice(id_, paused ? 1 : 0);
    }

  private:
    SDL_AudioDeviceID id_ = 0;
};

}  // namespace vex::hosts
