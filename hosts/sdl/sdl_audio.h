#pragma once

#include <SDL.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/common/tone_synth.h"
#include "platform/machine.h"

namespace vex::hosts {

// The speaker through an SDL callback device. Tones arrive on the game thread with their
// game-time start; the callback places each one in the stream at the wall-clock moment that
// game time stands for (the host's pacing anchor).
class SdlAudio {
  public:
    // Nothing (and `error` set) when there is no audio device.
    static std::unique_ptr<SdlAudio> open(std::string& error);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void queueTone(const platform::ToneRecord& tone);
    // wall (steady clock ns) = game time + offset.
    void setWallOffset(std::int64_t offset_ns) { wallOffset_.store(offset_ns); }
    // 0..100 percent.
    void setVolume(int percent) { gain_.store(static_cast<float>(percent) / 100.0f); }
    // Silent while the game is paused; what was scheduled plays on when it resumes.
    void setPaused(bool paused);

  private:
    SdlAudio() = default;
    static void callback(void* self, Uint8* stream, int length);
    void fill(float* out, int count);

    SDL_AudioDeviceID device_ = 0;
    int sampleRate_ = 48000;
    int bufferSamples_ = 1024;
    std::unique_ptr<ToneSynth> synth_;
    std::mutex mutex_;
    std::vector<platform::ToneRecord> incoming_;
    std::atomic<std::int64_t> wallOffset_{0};
    std::atomic<float> gain_{1.0f};
};

std::int64_t steadyNanos();

}  // namespace vex::hosts
