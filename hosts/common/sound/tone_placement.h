// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>

#include "hosts/common/sound/tone_synth.h"
#include "platform/host_port.h"

namespace vex::hosts {

// Puts the game's tones into a sample stream that is rendered one buffer at a time, so that
// each is heard a fixed latency after the wall-clock moment its game time stands for. A tone
// waits here until the buffer it starts in and is placed by that buffer's own wall-clock time,
// so neither the buffer size nor a stream clock that drifts from the wall clock moves it.
// Tones that follow each other in game time are joined in the stream. Any host with a
// buffer-by-buffer sound device can use it.
class TonePlacement {
  public:
    // `latency_ns` must cover a buffer and the game's lag behind the wall clock, or tones come
    // too late to be placed exactly.
    TonePlacement(int sampleRate, std::int64_t latency_ns);

    // In request order.
    void add(const platform::ToneRecord& tone);
    // Before `frames` samples are rendered from synth.position(): the first of them is heard
    // at `wall_ns`, and wall time is game time + `wallOffset_ns` (the host's pacing anchor).
    void place(std::int64_t wall_ns, std::int64_t wallOffset_ns, int frames, ToneSynth& synth);

    std::int64_t latency_ns() const { return latency_ns_; }
    std::size_t waiting() const { return waiting_.size(); }

  private:
    int sampleRate_;
    std::int64_t latency_ns_;
    std::deque<platform::ToneRecord> waiting_;
};

}  // namespace vex::hosts
