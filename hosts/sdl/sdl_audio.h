// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <SDL.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/sound/tone_placement.h"
#include "hosts/common/sound/tone_queue.h"
#include "hosts/common/sound/tone_synth.h"
#include "hosts/sdl/sdl_handles.h"
#include "platform/host_port.h"

namespace vex::hosts {

// The speaker through an SDL callback device. Tones arrive on the game thread with their
// game-time start; each callback places the ones that start in its buffer by the wall-clock
// time of that callback and the host's pacing anchor, a fixed latency after their moment.
// With VEXARON_AUDIO_LOG set, every callback's wall time, the tones it was the first to see
// and every anchor are written to that file at the end, for measuring where the tones landed.
class SdlAudio {
  public:
    // Nothing (and `error` set) when there is no audio device.
    static std::unique_ptr<SdlAudio> open(std::string& error);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void queueTone(const platform::ToneRecord& tone);
    // wall (steady clock ns) = game time + offset. Tones wait until the first one is known.
    void setWallOffset(std::int64_t offset_ns);
    // 0..100 percent.
    void setVolume(int percent) { gain_.store(static_cast<float>(percent) / 100.0f); }
    // Silent while the game is paused; what was scheduled plays on when it resumes.
    void setPaused(bool paused);
    // From a tone's moment to the callback that hands its first sample to the device.
    std::int64_t latency_ns() const { return placement_->latency_ns(); }

  private:
    struct CallbackRecord {
        std::int64_t wall_ns;
        int frames;
        double energy;  // sum of squares, to find the buffer in a recording of the stream
        int arrived;    // tones that reached this callback, in `arrivals_`
    };
    struct AnchorRecord {
        std::int64_t wall_ns;
        std::int64_t offset_ns;
    };

    SdlAudio() = default;
    static void callback(void* self, Uint8* stream, int length);
    void fill(float* out, int count);
    void writeLog() const;

    // First, so that they go last: the callback uses everything below.
    std::optional<SdlSubsystem> subsystem_;
    SdlAudioDevice device_;
    int sampleRate_ = 48000;
    std::unique_ptr<ToneSynth> synth_;          // the callback's alone
    std::unique_ptr<TonePlacement> placement_;  // the callback's too
    ToneQueue incoming_;
    std::atomic<std::int64_t> wallOffset_{0};
    std::atomic<bool> anchored_{false};
    std::atomic<float> gain_{1.0f};

    std::string logPath_;
    std::vector<CallbackRecord> callbacks_;
    std::vector<platform::GameTime> arrivals_;  // their game-time starts
    std::vector<AnchorRecord> anchors_;         // the game thread's, as is the log's writing
};

std::int64_t steadyNanos();

}  // namespace vex::hosts
