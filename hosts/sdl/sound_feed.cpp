// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sound_feed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "hosts/common/files/host_files.h"
#include "report/report.h"

namespace vex::hosts {

namespace {

// Tones are heard this long after their moment, over one buffer: room for the game's lag
// behind the wall clock (about 3 ms at most) and a buffer asked for a little late.
constexpr std::int64_t kMargin_ns = 5'000'000;

}  // namespace

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SoundFeed::SoundFeed() {
    if (const char* log = std::getenv("VEXARON_AUDIO_LOG"); log != nullptr && *log) {
        logPath_ = log;
        buffers_.reserve(1 << 13);
    }
}

std::int64_t SoundFeed::latencyFor(std::int64_t buffer_ns) {
    return buffer_ns + kMargin_ns;
}

void SoundFeed::start(std::int64_t latency_ns) {
    placement_ = std::make_unique<TonePlacement>(kRate, latency_ns);
}

void SoundFeed::queueTone(const platform::ToneRecord& tone) {
    incoming_.push(tone);  // full only when the device no longer asks for samples
    // Either the device, about to rest, sees this tone, or this sees it resting.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (resting_.load(std::memory_order_relaxed) && resting_.exchange(false) && waker_) waker_();
}

bool SoundFeed::mayRest() {
    if (!synth_ || !synth_->idle() || placement_->waiting() > 0) return false;
    resting_.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (incoming_.empty()) return true;
    resting_.store(false);
    return false;
}

void SoundFeed::setWallOffset(std::int64_t offset_ns) {
    wallOffset_.store(offset_ns);
    anchored_.store(true);
    if (!logPath_.empty()) anchors_.push_back({steadyNanos(), offset_ns});
}

bool SoundFeed::fill(float* out, int count, std::int64_t heard_ns) {
    const std::int64_t wall = heard_ns;
    const int arrived = incoming_.drain([this](const platform::ToneRecord& tone) {
        placement_->add(tone);
        if (!logPath_.empty()) arrivals_.push_back(tone.start);
    });
    // Made here, on the device's thread, so that its few milliseconds of set-up do not delay
    // the window's first frame.
    if (!synth_) synth_ = std::make_unique<ToneSynth>(kRate);
    if (anchored_.load()) placement_->place(wall, wallOffset_.load(), count, *synth_);
    synth_->render(out, count);
    const float gain = gain_.load();
    if (gain != 1.0f)
        for (int i = 0; i < count; ++i) out[i] *= gain;
    if (!logPath_.empty()) {
        double energy = 0;
        for (int i = 0; i < count; ++i) energy += static_cast<double>(out[i]) * out[i];
        buffers_.push_back({wall, count, energy, arrived});
    }
    return std::all_of(out, out + count, [](float v) { return v == 0.0f; });
}

// One line a record: "rate R latency_ns L", then in time order "anchor WALL OFFSET" and
// "callback WALL FRAMES ENERGY", each buffer followed by "arrived START" for every tone it
// was the first to see.
void SoundFeed::writeLog() const {
    if (logPath_.empty() || !placement_) return;
    std::string text;
    char line[96];
    auto put = [&](int length) { text.append(line, static_cast<std::size_t>(length)); };
    put(std::snprintf(line, sizeof line, "rate %d latency_ns %lld\n", kRate,
                      static_cast<long long>(placement_->latency_ns())));
    auto putAnchor = [&](const AnchorRecord& anchor) {
        put(std::snprintf(line, sizeof line, "anchor %lld %lld\n",
                          static_cast<long long>(anchor.wall_ns),
                          static_cast<long long>(anchor.offset_ns)));
    };
    std::size_t a = 0, t = 0;
    for (const BufferRecord& c : buffers_) {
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
