// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/sound/tone_placement.h"
#include "hosts/common/sound/tone_queue.h"
#include "hosts/common/sound/tone_synth.h"
#include "platform/host_port.h"

namespace vex::hosts {

// The window's sound stream, whatever device pulls it. Tones arrive on the game thread with
// their game-time start; each buffer the device asks for places the ones that start in it by
// the wall-clock time it was asked for and the host's pacing anchor, a fixed latency after
// their moment. With VEXARON_AUDIO_LOG set, every buffer's wall time, the tones it was the
// first to see and every anchor are written to that file by writeLog(), for measuring where
// the tones landed.
class SoundFeed {
  public:
    static constexpr int kRate = 48000;

    SoundFeed();
    SoundFeed(const SoundFeed&) = delete;
    SoundFeed& operator=(const SoundFeed&) = delete;

    // Before the device first asks for samples: tones are heard `latency_ns` after their
    // moment, which must cover one of the device's buffers and the game's lag.
    void start(std::int64_t latency_ns);
    // A device's buffer, `buffer_ns` long, plus room for the game's lag.
    static std::int64_t latencyFor(std::int64_t buffer_ns);

    // The game thread's side. A tone that comes while the device rests (see mayRest) calls
    // the waker first, on this thread.
    void queueTone(const platform::ToneRecord& tone);
    void setWaker(std::function<void()> waker) { waker_ = std::move(waker); }
    // wall (steady clock ns) = game time + offset. Tones wait until the first one is known.
    void setWallOffset(std::int64_t offset_ns);
    // 0..100 percent.
    void setVolume(int percent) { gain_.store(static_cast<float>(percent) / 100.0f); }
    std::int64_t latency_ns() const { return placement_->latency_ns(); }

    // The device's side: the next `count` samples, heard from `heard_ns` (steady clock; the
    // device's own delay after that is the same for every buffer). True when they are all
    // silence.
    bool fill(float* out, int count, std::int64_t heard_ns);
    // The device's side, after a buffer: true when nothing sounds or waits to, so that the
    // device may stop asking for samples; the next tone then calls the waker.
    bool mayRest();

    // Once the device asks for no more samples.
    void writeLog() const;

  private:
    struct BufferRecord {
        std::int64_t wall_ns;
        int frames;
        double energy;  // sum of squares, to find the buffer in a recording of the stream
        int arrived;    // tones that reached this buffer, in `arrivals_`
    };
    struct AnchorRecord {
        std::int64_t wall_ns;
        std::int64_t offset_ns;
    };

    std::unique_ptr<ToneSynth> synth_;          // the device thread's alone
    std::unique_ptr<TonePlacement> placement_;  // the device thread's too
    ToneQueue incoming_;
    std::atomic<std::int64_t> wallOffset_{0};
    std::atomic<bool> anchored_{false};
    std::atomic<float> gain_{1.0f};
    std::atomic<bool> resting_{false};
    std::function<void()> waker_;

    std::string logPath_;
    std::vector<BufferRecord> buffers_;
    std::vector<platform::GameTime> arrivals_;  // their game-time starts
    std::vector<AnchorRecord> anchors_;         // the game thread's, as is the log's writing
};

std::int64_t steadyNanos();

}  // namespace vex::hosts
