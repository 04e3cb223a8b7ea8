// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vex::test {

// A pacing anchor of the audio log: from game time `game_ns` on, wall = game time + offset.
struct PacingAnchor {
    std::int64_t game_ns;
    std::int64_t offset_ns;
};

// A window run's stream as SDL's disk audio driver wrote it, read together with the run's
// audio log (VEXARON_AUDIO_LOG: each callback's wall time and the tones it was the first to
// see, each pacing anchor): a sample is heard at its callback's wall time plus its place in
// the buffer; a game-time moment stands for a wall time through the anchor in force.
class HeardStream {
  public:
    // False, with `problem` set, when the files are missing or do not fit together.
    bool load(const std::string& streamPath, const std::string& audioLogPath, std::string& problem);

    const std::vector<float>& samples() const { return samples_; }
    int rate() const { return rate_; }
    double target_ns() const { return target_ns_; }  // the latency the host aims for
    // The callbacks' samples: [firstSample(), endSample()).
    long firstSample() const { return first_ * frames_; }
    long endSample() const;
    double wallOf(long sample) const;
    // The first sample heard at or after `wall_ns`; endSample() when none is.
    long sampleAt(double wall_ns) const;
    // The wall time a game-time moment stands for; NaN before the first anchor.
    double momentOf(std::int64_t game_ns) const;
    // The wall time of the first callback that saw the tone starting at `game_ns`; NaN if none.
    double arrivalOf(std::int64_t game_ns) const;
    // The first moment from `wall_ns` on at which a callback's buffer is heard: `wall_ns` itself
    // unless it falls between buffers (the next callback came late).
    double firstHeardFrom(double wall_ns) const;

  private:
    struct Callback {
        std::int64_t wall_ns;
        int frames;
        double energy;
    };
    std::vector<float> samples_;
    std::vector<Callback> callbacks_;
    std::vector<PacingAnchor> anchors_;
    std::vector<std::pair<std::int64_t, double>> arrivals_;  // tone start, callback wall
    int rate_ = 0;
    double target_ns_ = 0;
    int frames_ = 0;
    long first_ = 0;  // the buffer of the stream where the first callback's samples begin
};

// Where the tones of a run were heard. Only tones that follow silence are timed: their first
// sample is plain to see. A tone is late when it reached the sound device after its time, or
// its time fell between two buffers: the game or the callback ran late (a busy machine).
struct ToneTiming {
    int timed = 0;                  // tones after silence found in the stream
    int missing = 0;                // tones after silence with no sound at their time
    int late = 0;                   // of the timed ones
    double target_ms = 0;           // the latency the host aims for
    double median_ms = 0;           // from a tone's moment to its first sample
    double earliest_ms = 0;         // the least of those
    double latest_ms = 0;           // the largest
    double onsetError_ms = 0;       // the largest distance from the target
    double onTimeError_ms = 0;      // the same, of the tones that were not late
    double lateAfterChance_ms = 0;  // how long the latest late tone waited past its first chance
    std::string problem;            // why the files could not be read together, if they could not
};

ToneTiming measureToneTiming(const std::string& streamPath, const std::string& audioLogPath,
                             const std::string& toneLogPath);

// The same for a run heard through a sound server, from a recording of its sink's monitor (mono
// float samples at `rate`, begun before the run). The recording began at a wall time of its
// own and keeps the sink's clock, a little off the wall clock, so the latency is not known;
// what is checked is that it is the same for every tone: the aim is the line through the
// (moment, distance to its onset) of the tones that share a distance within 3 ms, and each
// tone's error (median, earliest, latest, in ms) is its distance from that line. A tone heard
// more than 1 ms after it is late, one more than 1 ms before it early.
struct ServerToneTiming {
    ToneTiming timing;
    int early = 0;
    double drift_ppm = 0;  // the line's slope: the sink's clock against the wall clock
};
ServerToneTiming measureServerToneTiming(const std::string& recordingPath, int rate,
                                         const std::string& audioLogPath,
                                         const std::string& toneLogPath);

std::string describe(const ToneTiming& timing);

}  // namespace vex::test
