// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sdl_audio.h"

#include <cstdlib>
#include <cstring>

#include "hosts/sdl/quiet_stderr.h"

namespace vex::hosts {

namespace {

// About 5.3 ms, so that a key's tone is heard within 30 ms of the key through a sound server
// (512 frames took 40); the price is twice the callbacks. A power of two: asked for 480
// frames, SDL 2.26's dummy driver overran the buffer.
constexpr int kFrames = 256;
// What a PulseAudio server (or PipeWire's) keeps queued of SDL's stream, in ms. SDL asks for
// one buffer; of 256 frames that left under 3 ms, and a busy machine's server ran dry several
// times a second. libpulse reads it from the environment; one the user set wins.
constexpr const char* kServerQueue_ms = "8";

// Our own stream unless the user named one of SDL's drivers other than the same server's.
bool serverStreamWanted() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver == nullptr || *driver == '\0' || std::strcmp(driver, "pulseaudio") == 0;
}

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(std::string& error) {
    std::unique_ptr<SdlAudio> audio(new SdlAudio());
    if (serverStreamWanted()) {
        QuietStderr quiet;
        audio->pulse_ = PulseStream::open(audio->feed_);
        if (audio->pulse_) return audio;
    }
    if (!audio->openSdl(error)) return nullptr;
    return audio;
}

bool SdlAudio::openSdl(std::string& error) {
    QuietStderr quiet;
    // Before SDL starts its sound threads, which read the environment.
    ::setenv("PULSE_LATENCY_MSEC", kServerQueue_ms, 0);
    subsystem_.emplace(SDL_INIT_AUDIO);
    if (!subsystem_->started()) {
        error = std::string("no audio (") + SDL_GetError() + "); the game runs silent";
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = SoundFeed::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kFrames;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    if (!device_.open(want, have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE)) {
        error = std::string("no audio device (") + SDL_GetError() + "); the game runs silent";
        return false;  // which quits the subsystem
    }
    // A device that insists on longer buffers gets a longer latency.
    feed_.start(SoundFeed::latencyFor(static_cast<std::int64_t>(have.samples) * 1'000'000'000 /
                                      SoundFeed::kRate));
    device_.setPaused(false);
    return true;
}

SdlAudio::~SdlAudio() {
    // The device never asks for samples again, so the log can be read.
    pulse_.reset();
    device_.close();
    feed_.writeLog();
}

void SdlAudio::callback(void* self, Uint8* stream, int length) {
    // What this buffer holds is heard from about now (plus the device's own delay).
    static_cast<SdlAudio*>(self)->feed_.fill(
        reinterpret_cast<float*>(stream), length / static_cast<int>(sizeof(float)), steadyNanos());
}

void SdlAudio::setPaused(bool paused) {
    if (pulse_) pulse_->setPaused(paused);
    device_.setPaused(paused);
}

}  // namespace vex::hosts
