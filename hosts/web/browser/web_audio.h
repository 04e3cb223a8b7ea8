// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/common/sound/tone_placement.h"
#include "hosts/common/sound/tone_synth.h"
#include "platform/machine.h"

namespace vex::hosts {

// The speaker through Web Audio. The window build's synthesis and tone placement render the
// stream here; the page plays it chunk by chunk, back to back, from a fixed moment on: sample
// n sounds at origin + kLatency + n / rate (wall clock), so every tone is heard kLatency after
// the wall-clock moment its game-time start stands for.
class WebAudio {
  public:
    static constexpr std::int64_t kLatency_ns = 60'000'000;
    // Rendering stays this far behind the wall clock, so that tones the game asks for a little
    // late still find their place.
    static constexpr std::int64_t kMargin_ns = 4'000'000;

    // Sound on, at the page's sample rate.
    void start(int rate);
    void stop();
    // After a pause: what was queued is gone, the stream starts afresh.
    void resume() {
        if (running()) restart();
    }
    bool running() const { return synth_ != nullptr; }

    void queueTone(const platform::ToneRecord& tone) {
        if (running()) placement_->add(tone);
    }
    // wall (ns) = game time + offset.
    void setWallOffset(std::int64_t offset_ns) { wallOffset_ = offset_ns; }
    // Places what arrived and hands the page the stream up to `wall_ns` - kMargin_ns.
    void pump(std::int64_t wall_ns);

  private:
    void restart();

    std::unique_ptr<ToneSynth> synth_;
    std::unique_ptr<TonePlacement> placement_;
    int rate_ = 0;
    std::int64_t origin_ns_ = 0;
    std::int64_t wallOffset_ = 0;
    std::vector<float> chunk_;
};

}  // namespace vex::hosts
