// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sdl_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "hosts/common/files/host_files.h"
#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/sdl_handles.h"
#include "report/report.h"

namespace vex::hosts {

namespace {

constexpr int kRate = 48000;
// About 5.3 ms, so that a key's tone is heard within 30 ms of the key through a sound server
// (512 frames took 40); the price is twice the callbacks. A power of two: asked for 480
// frames, SDL 2.26's dummy driver overran the buffer.
constexpr int kFrames = 256;
// Tones are heard this long after their moment, over one buffer: room for the game's lag
// behind the wall clock (about 3 ms at most) and a callback a little late.
constexpr std::int64_t kMargin_ns = 5'000'000;
// What a PulseAudio server (or PipeWire's) keeps queued of the stream, in ms. SDL asks for one
// buffer; of 256 frames that left under 3 ms, and a busy machine's server ran dry several
// times a second. libpulse reads it from the environment; one the user set wins.
constexpr const char* kServerQueue_ms = "8";

}  // namespace

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<SdlAudio> SdlAudio::open(std::string& error) {
    QuietStderr quiet;
    // Before SDL starts its sound threads, which read the environment.
    ::setenv("PULSE_LATENCY_MSEC", kServerQueue_ms, 0);
    std::unique_ptr<SdlAudio> audio(new SdlAudio());
    audio->subsystem_.emplace(SDL_INIT_AUDIO);
    if (!audio->subsystem_->started()) {
        error = std::string("no audio (") + SDL_GetError() + "); the game runs silent";
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kFrames;
    want.callback = &SdlAudio::callback;
    want.userdata = audio.get();
    SDL_AudioSpec have{};
    if (!audio->device_.open(want, have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE)) {
        error = std::string("no audio device (") + SDL_GetError() + "); the game runs silent";
        return nullptr;  // which quits the subsystem
    }
    if (const char* log = std::getenv("VEXARON_AUDIO_LOG"); log != nullptr && *log) {
        audio->logPath_ = log;
        audio->callbacks_.reserve(1 << 13);
    }
    // A device that insists on longer buffers gets a longer latency.
    const std::int64_t buffer_ns = static_cast<std::int64_t>(have.samples) * 1'000'000'000 / kRate;
    audio->placement_ = std::make_unique<TonePlacement>(kRate, buffer_ns + kMargin_ns);
    audio->device_.setPaused(false);
    return audio;
}

SdlAudio::~SdlAudio() {
    // The device never calls back again, so the log can be read.
    device_.close();
    if (!logPath_.empty()) writeLog();
}

void SdlAudio::queueTone(const platform::ToneRecord& tone) {
    incoming_.push(tone);  // full only when the device no longer calls back
}

void SdlAudio::setWallOffset(std::int64_t offset_ns) {
    wallOffset_.store(offset_ns);
    anchored_.store(true);
    if (!logPath_.empty()) anchors_.push_back({steadyNanos(), offset_ns});
}

void SdlAudio::callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudio*>(self)->fill(reinterpret_cast<float*>(stream),
                                       length / static_cast<int>(sizeof(float)));
}

void SdlAudio::fill(float* out, int count) {
    // What this buffer holds is heard from about now (plus the device's own delay).
    const std::int64_t wall = steadyNanos();
    const int arrived = incoming_.drain([this](const platform::ToneRecord& tone) {
        placement_->add(tone);
        if (!logPath_.empty()) arrivals_.push_back(tone.start);
    });
    // Made here, on the sound thread, so that its few milliseconds of set-up do not delay the
    // window's first frame.
    if (!synth_) synth_ = std::make_unique<ToneSynth>(kRate);
    if (anchored_.load()) placement_->place(wall, wallOffset_.load(), count, *synth_);
    synth_->render(out, count);
    const float gain = gain_.load();
    if (gain != 1.0f)
        for (int i = 0; i < count; ++i) out[i] *= gain;
    if (!logPath_.empty()) {
        double energy = 0;
        for (int i = 0; i < count; ++i) energy += static_cast<double>(out[i]) * out[i];
        callbacks_.push_back({wall, count, energy, arrived});
    }
}

void SdlAudio::setPaused(bool paused) {
    device_.setPaused(paused);
}

// One line a record: "rate R latency_ns L", then in time order "anchor WALL OFFSET" and
// "callback WALL FRAMES ENERGY", each callback followed by "arrived START" for every tone it
// was the first to see.
void SdlAudio::writeLog() const {
    std::string text;
    char line[96];
    auto put = [&](int length) { text.append(line, static_cast<std::size_t>(length)); };
    put(std::snprintf(line, sizeof line, "rate %d latency_ns %lld\n", sampleRate_,
                      static_cast<long long>(placement_->latency_ns())));
    auto putAnchor = [&](const AnchorRecord& anchor) {
        put(std::snprintf(line, sizeof line, "anchor %lld %lld\n",
                          static_cast<long long>(anchor.wall_ns),
                          static_cast<long long>(anchor.offset_ns)));
    };
    std::size_t a = 0, t = 0;
    for (const CallbackRecord& c : callbacks_) {
        for (; a < anchors_.size() && anchors_[a].wall_ns <= c.wall_ns; ++a) putAnchor(anchors_[a]);
        put(std::snprintf(line, sizeof line, "callback %lld %d %.9g\n",
                          static_cast<long long>(c.wall_ns), c.frames, c.energy));
        for (int i = 0; i < c.arrived; ++i, ++t)
            put(std::snprintf(line, sizeof line, "arrived %lld\n",
                              static_cast<long long>(arrivals_[t])));
    }
    for (; a < anchors_.size(); ++a) putAnchor(anchors_[a]);
    // Named in the environment, as the command line names its outputs, and written as they are.
    std::string problem;
    if (!writeOutputFile(logPath_, text, OutputNamedBy::CommandLine, problem))
        reportProblem("cannot write the audio log " + logPath_ + ": " + problem);
}

}  // namespace vex::hosts
