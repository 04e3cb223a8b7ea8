#include "hosts/sdl/sdl_audio.h"

#include <chrono>

#include "hosts/sdl/quiet_stderr.h"

namespace vex::hosts {

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<SdlAudio> SdlAudio::open(std::string& error) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio (") + SDL_GetError() + "); the game runs silent";
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio());
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;  // about 21 ms
    want.callback = &SdlAudio::callback;
    want.userdata = audio.get();
    SDL_AudioSpec have{};
    audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (audio->device_ == 0) {
        error = std::string("no audio device (") + SDL_GetError() + "); the game runs silent";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    audio->sampleRate_ = have.freq;
    audio->bufferSamples_ = have.samples;
    audio->synth_ = std::make_unique<ToneSynth>(have.freq);
    SDL_PauseAudioDevice(audio->device_, 0);
    return audio;
}

SdlAudio::~SdlAudio() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::queueTone(const platform::ToneRecord& tone) {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.push_back(tone);
}

void SdlAudio::callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudio*>(self)->fill(reinterpret_cast<float*>(stream),
                                       length / static_cast<int>(sizeof(float)));
}

void SdlAudio::fill(float* out, int count) {
    std::vector<platform::ToneRecord> arrived;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        arrived.swap(incoming_);
    }
    // The first sample of this buffer is heard about one buffer from now.
    const std::int64_t firstSampleWall =
        steadyNanos() + static_cast<std::int64_t>(bufferSamples_) * 1'000'000'000 / sampleRate_;
    const std::int64_t offset = wallOffset_.load();
    for (const platform::ToneRecord& tone : arrived) {
        std::int64_t wall = tone.start + offset;
        std::int64_t start =
            synth_->position() + (wall - firstSampleWall) * sampleRate_ / 1'000'000'000;
        std::int64_t length = tone.duration * sampleRate_ / 1'000'000'000;
        synth_->schedule(start, length, tone.frequency_hz);
    }
    synth_->render(out, count);
    const float gain = gain_.load();
    if (gain != 1.0f)
        for (int i = 0; i < count; ++i) out[i] *= gain;
}

void SdlAudio::setPaused(bool paused) {
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace vex::hosts
