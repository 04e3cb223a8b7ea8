// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/browser/web_audio.h"

#include <emscripten.h>

namespace vex::hosts {

// The page schedules the chunk to start at sample `first` of the stream.
// clang-format off
EM_JS(void, vexPlayChunk, (const float* samples, int count, double first),
      { Module.page.playChunk(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), first); });
// clang-format on

// The stream starts afresh: its sample 0 sounds kLatency from now. Returns now (ms, the
// clock of emscripten_get_now).
// clang-format off
EM_JS(double, vexRestartStream, (double latency_s),
      { return Module.page.restartStream(latency_s); });
// clang-format on

void WebAudio::restart() {
    synth_ = std::make_unique<ToneSynth>(rate_);
    placement_ = std::make_unique<TonePlacement>(rate_, kLatency_ns);
    origin_ns_ = static_cast<std::int64_t>(vexRestartStream(kLatency_ns / 1e9) * 1e6);
}

void WebAudio::start(int rate) {
    rate_ = rate;
    restart();
}

void WebAudio::stop() {
    synth_.reset();
    placement_.reset();
}

void WebAudio::pump(std::int64_t wall_ns) {
    if (!synth_) return;
    const std::int64_t until = (wall_ns - kMargin_ns - origin_ns_) * rate_ / 1'000'000'000;
    const std::int64_t count = until - synth_->position();
    if (count <= 0) return;
    // After a stall the page could not play what is long past: skip it.
    if (count > rate_) {
        restart();
        return;
    }
    chunk_.resize(static_cast<std::size_t>(count));
    const double first = static_cast<double>(synth_->position());
    const std::int64_t heard =
        origin_ns_ + kLatency_ns + synth_->position() * 1'000'000'000 / rate_;
    placement_->place(heard, wallOffset_, static_cast<int>(count), *synth_);
    synth_->render(chunk_.data(), static_cast<int>(count));
    vexPlayChunk(chunk_.data(), static_cast<int>(count), first);
}

}  // namespace vex::hosts
