// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "hosts/sdl/pulse_stream.h"
#include "hosts/sdl/sdl_handles.h"
#include "hosts/sdl/sound_feed.h"
#include "platform/host_port.h"

namespace vex::hosts {

// The speaker, heard through the first device that opens: a stream of the PulseAudio (or
// PipeWire) server when one answers and SDL_AUDIODRIVER names no other, else an SDL callback
// device. Either pulls the same feed (see SoundFeed).
class SdlAudio {
  public:
    // Nothing (and `error` set) when there is no audio device.
    static std::unique_ptr<SdlAudio> open(std::string& error);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void queueTone(const platform::ToneRecord& tone) { feed_.queueTone(tone); }
    // wall (steady clock ns) = game time + offset. Tones wait until the first one is known.
    void setWallOffset(std::int64_t offset_ns) { feed_.setWallOffset(offset_ns); }
    // 0..100 percent.
    void setVolume(int percent) { feed_.setVolume(percent); }
    // Silent while the game is paused; what was scheduled plays on when it resumes.
    void setPaused(bool paused);
    // From a tone's moment to the buffer that hands its first sample to the device.
    std::int64_t latency_ns() const { return feed_.latency_ns(); }

  private:
    SdlAudio() = default;
    bool openSdl(std::string& error);
    static void callback(void* self, Uint8* stream, int length);

    // First, so that it goes last: the devices below pull it.
    SoundFeed feed_;
    std::unique_ptr<PulseStream> pulse_;
    std::optional<SdlSubsystem> subsystem_;
    SdlAudioDevice device_;
};

}  // namespace vex::hosts
