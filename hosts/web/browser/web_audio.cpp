#include "hosts/web/browser/web_audio.h"

#include <emscripten.h>

namespace vex::hosts {

// The page schedules the chunk to start at sample `first` of the stream.
EM_JS(void, vexPlayChunk, (const float* samples, int count, double first),
      { Module.page.playChunk(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), first); });

// The stream starts afresh: its sample 0 sounds kLatency from now. Returns now (ms, the
// clock of emscripten_get_now).
EM_JS(double, vexRestartStream, (double latency_s),
      { return Module.page.restartStream(latency_s); });

void WebAudio::restart() {
    synth_ = std::make_unique<ToneSynth>(rate_);
    origin_ns_ = static_cast<std::int64_t>(vexRestartStream(kLatency_ns / 1e9) * 1e6);
}

void WebAudio::start(int rate) {
    rate_ = rate;
    incoming_.clear();
    restart();
}

void WebAudio::stop() {
    synth_.reset();
    incoming_.clear();
}

void WebAudio::pump(std::int64_t wall_ns) {
    if (!synth_) return;
    for (const platform::ToneRecord& tone : incoming_) {
        const std::int64_t at = tone.start + wallOffset_ - origin_ns_;
        synth_->schedule(at * rate_ / 1'000'000'000, tone.duration * rate_ / 1'000'000'000,
                         tone.frequency_hz);
    }
    incoming_.clear();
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
    synth_->render(chunk_.data(), static_cast<int>(count));
    vexPlayChunk(chunk_.data(), static_cast<int>(count), first);
}

}  // namespace vex::hosts
