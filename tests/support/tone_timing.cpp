// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tone_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/game_time.h"

namespace vex::test {

namespace {

// A tone's span in game time, not wall time; momentThrough() turns one into the other.
struct Tone {
    std::int64_t start_ns;
    std::int64_t end_ns;
};

// A log that cannot be opened gives an empty list, so callers see no tones rather than an error.
std::vector<Tone> readToneLog(const std::string& path) {
    std::vector<Tone> tones;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        double requested = 0, start = 0, ticks = 0;
        int frequency = 0;
        // Rows that do not yield all four numbers are skipped. The first and third are read just
        // to reach the start and the length.
        if (std::sscanf(line.c_str(), "%lf,%lf,%d,%lf", &requested, &start, &frequency, &ticks) !=
            4)
            continue;
        const std::int64_t start_ns = platform::secondsToGameTime(start);
        tones.push_back({start_ns, start_ns + platform::ticksToGameTime(ticks)});
    }
    return tones;
}

// The wall time a game-time moment stands for; NaN before the first anchor.
double momentThrough(const std::vector<PacingAnchor>& anchors, std::int64_t game_ns) {
    // The last anchor that fits wins, so they must come in order of game time. An anchor at game
    // time 1000 ms with offset 500 ms puts the moment 1200 ms at wall time 1700 ms.
    const PacingAnchor* anchor = nullptr;
    // The log has the anchor's wall time a moment after it was made.
    for (const PacingAnchor& a : anchors)
        if (a.game_ns <= game_ns + 1'000'000) anchor = &a;
    if (anchor == nullptr) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(game_ns + anchor->offset_ns);
}

// The tones that follow 3 ms of silence, the only ones timed: their first sample is plain to see.
std::vector<Tone> tonesAfterSilence(const std::vector<Tone>& tones) {
    std::vector<Tone> after;
    // A second before game time zero, so that a tone starting right at zero counts as following
    // silence.
    std::int64_t lastEnd = -1'000'000'000;
    for (const Tone& tone : tones) {
        // With tones at 0-10, 12-20 and 23-30 ms, the second is left out (a gap of 2 ms) and the
        // third is kept (exactly 3 ms).
        if (tone.start_ns - lastEnd >= 3'000'000) after.push_back(tone);
        // The larger of the two, so that a short tone lying inside a longer one does not move the
        // end of the sound back.
        lastEnd = std::max(lastEnd, tone.end_ns);
    }
    return after;
}

// The first sounding samples after 2 ms of silence in [from, to).
std::vector<long> onsetsIn(const std::vector<float>& samples, long from, long to, int rate) {
    std::vector<long> onsets;
    // 2 ms in samples: 96 at 48000 Hz.
    const long silence = rate / 500;
    // Starts as if silence came before `from`, so sound in the very first sample is an onset too.
    long quiet = silence;
    for (long i = from; i < to; ++i) {
        if (samples[i] != 0.0f && quiet >= silence) onsets.push_back(i);
        // Zeros within a tone add up only until its next sounding sample, so zero crossings
        // shorter than 2 ms start no new onset.
        quiet = samples[i] == 0.0f ? quiet + 1 : 0;
    }
    return onsets;
}

std::vector<float> readSamples(const std::string& path) {
    std::ifstream raw(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << raw.rdbuf();
    const std::string data = bytes.str();
    // Whole floats only: 10 bytes give 2 samples, and the last 2 bytes are dropped.
    std::vector<float> samples(data.size() / sizeof(float));
    std::copy(data.data(), data.data() + samples.size() * sizeof(float),
              reinterpret_cast<char*>(samples.data()));
    return samples;
}

// Picks out the anchor lines and passes over the rest, where HeardStream::load() fails on a line
// it does not know. Wall time less offset gives the game time: 1700 - 500 = 1200.
std::vector<PacingAnchor> readAnchors(const std::string& audioLogPath) {
    std::vector<PacingAnchor> anchors;
    std::ifstream in(audioLogPath);
    std::string line;
    while (std::getline(in, line)) {
        long long wall = 0, offset = 0;
        if (std::sscanf(line.c_str(), "anchor %lld %lld", &wall, &offset) == 2)
            anchors.push_back({wall - offset, offset});
    }
    return anchors;
}

}  // namespace

// Reads both files, then lines up the log's callbacks with the stream's buffers. The lists are
// appended to and not cleared, so call it once on a fresh object; the other methods rely on its
// having returned true.
bool HeardStream::load(const std::string& streamPath, const std::string& audioLogPath,
                       std::string& problem) {
    std::ifstream raw(streamPath, std::ios::binary);
    if (!raw) {
        problem = "no stream " + streamPath;
        return false;
    }
    samples_ = readSamples(streamPath);

    std::ifstream in(audioLogPath);
    std::string word;
    long long latency = 0;
    // The log opens with two pairs of a word and a number, the rate and the latency; the words
    // themselves are not checked.
    if (!(in >> word >> rate_ >> word >> latency) || rate_ <= 0) {
        problem = "no audio log " + audioLogPath;
        return false;
    }
    target_ns_ = static_cast<double>(latency);
    while (in >> word) {
        long long wall = 0, offset = 0;
        Callback c{};
        // A known word with unreadable numbers fails its own test and falls through to the last
        // branch, so a cut-off line is reported.
        if (word == "callback" && in >> wall >> c.frames >> c.energy) {
            c.wall_ns = wall;
            callbacks_.push_back(c);
        } else if (word == "anchor" && in >> wall >> offset) {
            anchors_.push_back({wall - offset, offset});
        } else if (word == "arrived" && in >> offset && !callbacks_.empty()) {
            // An arrival belongs to the callback logged just before it and takes its wall time, so
            // one that precedes every callback is refused.
            arrivals_.push_back({offset, static_cast<double>(callbacks_.back().wall_ns)});
        } else {
            problem = "a line of the audio log makes no sense";
            return false;
        }
    }
    if (callbacks_.empty() || anchors_.empty()) {
        problem = "no callbacks or no anchor in the audio log";
        return false;
    }
    // One size for all buffers lets wallOf() and sampleAt() go between samples and callbacks by
    // plain division.
    frames_ = callbacks_.front().frames;
    for (const Callback& c : callbacks_) {
        if (c.frames != frames_) {
            problem = "callbacks of different sizes";
            return false;
        }
    }

    // SDL writes silence of its own before the device starts: find where the callbacks'
    // buffers begin by their energies.
    const long buffers = static_cast<long>(samples_.size()) / frames_;
    // One sum of squares for each whole buffer; an incomplete one at the end is left out by the
    // division above.
    std::vector<double> energy(buffers);
    for (long b = 0; b < buffers; ++b)
        for (int i = 0; i < frames_; ++i)
            energy[b] += static_cast<double>(samples_[b * frames_ + i]) * samples_[b * frames_ + i];
    long found = -1;
    // Tries each buffer as the first callback's. Comparison stops at the end of the stream, so the
    // log may hold more callbacks than were written.
    for (long first = 0; first < buffers; ++first) {
        bool fits = true;
        int sounding = 0;
        for (std::size_t k = 0; k < callbacks_.size() && first + static_cast<long>(k) < buffers;
             ++k) {
            const double logged = callbacks_[k].energy;
            const double seen = energy[first + k];
            // The relative part allows for rounding in the logged number, the absolute part for
            // energies at or near zero.
            fits = std::abs(logged - seen) <= 1e-7 * std::max(logged, seen) + 1e-12;
            if (!fits) break;
            sounding += logged > 0;
        }
        // A fit over silent buffers alone proves nothing, as any silent stretch would do.
        if (!fits || sounding == 0) continue;
        if (found >= 0) {
            problem = "the audio log fits the stream in two places";
            return false;
        }
        found = first;
    }
    if (found < 0) {
        problem = "the audio log does not fit the stream";
        return false;
    }
    first_ = found;
    return true;
}

// The smaller of the two ends, as the stream may stop before the last logged callback.
long HeardStream::endSample() const {
    return std::min<long>(samples_.size(),
                          (first_ + static_cast<long>(callbacks_.size())) * frames_);
}

// `sample` must lie in [firstSample(), endSample()). With 512 frames at 48000 Hz and first_ = 3,
// sample 2100 is in buffer 4, so k = 1, and is heard 52 samples, about 1.08 ms, after that
// callback's wall time.
double HeardStream::wallOf(long sample) const {
    const long k = sample / frames_ - first_;
    return static_cast<double>(callbacks_[k].wall_ns) + (sample % frames_) * 1e9 / rate_;
}

long HeardStream::sampleAt(double wall_ns) const {
    for (std::size_t k = 0; k < callbacks_.size(); ++k) {
        const double start = static_cast<double>(callbacks_[k].wall_ns);
        const double end = start + frames_ * 1e9 / rate_;
        // The first buffer that ends after `wall_ns` is the one wanted. If the time falls in a gap
        // before it, the answer is its first sample.
        if (wall_ns < end) {
            // Rounded up so that the sample is not heard too early: 1.01 ms at 48000 Hz is 48.48
            // samples, hence 49. The limit of frames_ - 1 below keeps the rounding from leaving
            // the buffer.
            const long into = wall_ns <= start
                                  ? 0
                                  : static_cast<long>(std::ceil((wall_ns - start) * rate_ / 1e9));
            return std::min(endSample(), (first_ + static_cast<long>(k)) * frames_ +
                                             std::min<long>(into, frames_ - 1));
        }
    }
    return endSample();
}

double HeardStream::momentOf(std::int64_t game_ns) const {
    return momentThrough(anchors_, game_ns);
}

double HeardStream::arrivalOf(std::int64_t game_ns) const {
    // The tone log gives moments to the microsecond, the audio log to the nanosecond.
    for (const auto& [start, wall] : arrivals_)
        if (std::llabs(start - game_ns) <= 1000) return wall;
    return std::numeric_limits<double>::quiet_NaN();
}

double HeardStream::firstHeardFrom(double wall_ns) const {
    // With buffers of 10 ms and callbacks at 0 and 15 ms, 8 ms gives 8, 12 ms falls in the gap and
    // gives 15, and 30 ms gives infinity.
    const double span = frames_ * 1e9 / rate_;
    for (const Callback& c : callbacks_) {
        const double start = static_cast<double>(c.wall_ns);
        if (wall_ns < start) return start;
        if (wall_ns < start + span) return wall_ns;
    }
    return std::numeric_limits<double>::infinity();
}

// Walks tones and onsets forward together, both in order of time, and gives each onset to one tone
// at most.
ToneTiming measureToneTiming(const std::string& streamPath, const std::string& audioLogPath,
                             const std::string& toneLogPath) {
    ToneTiming timing;
    HeardStream stream;
    if (!stream.load(streamPath, audioLogPath, timing.problem)) return timing;
    timing.target_ms = stream.target_ns() / 1e6;

    // First sounding samples after 2 ms of silence, with their wall times.
    std::vector<double> onsets;
    for (long i :
         onsetsIn(stream.samples(), stream.firstSample(), stream.endSample(), stream.rate()))
        onsets.push_back(stream.wallOf(i));

    std::vector<double> latencies;
    std::size_t next = 0;
    for (const Tone& tone : tonesAfterSilence(readToneLog(toneLogPath))) {
        const double moment = stream.momentOf(tone.start_ns);
        // Without an anchor there is no wall time to compare with, so the tone counts neither as
        // timed nor as missing.
        if (std::isnan(moment)) continue;
        while (next < onsets.size() && onsets[next] < moment - 5e6) ++next;
        // The onset must come from 5 ms before the moment to 200 ms after it. One that lies beyond
        // is not used up and stays for a later tone.
        if (next >= onsets.size() || onsets[next] >= moment + 200e6) {
            ++timing.missing;
            continue;
        }
        const double heard = onsets[next++];
        const double latency = (heard - moment) / 1e6;
        latencies.push_back(latency);
        const double due = moment + stream.target_ns();
        const double arrival = stream.arrivalOf(tone.start_ns);
        if (std::isnan(arrival)) {
            // Without it a tone that reached the device late would pass for one on time.
            timing.problem = "a heard tone that no callback saw in the audio log";
            return timing;
        }
        // The earliest time the tone could be heard. With a moment at 100 ms and a target of 20 ms
        // it is due at 120; if it arrived at 125 its chance is 125 at the soonest, so it is late,
        // and heard at 128 it waited 3 ms.
        const double chance = stream.firstHeardFrom(std::max(due, arrival));
        const double error = std::abs(latency - timing.target_ms);
        if (chance > due) {
            ++timing.late;
            timing.lateAfterChance_ms = std::max(timing.lateAfterChance_ms, (heard - chance) / 1e6);
        } else {
            timing.onTimeError_ms = std::max(timing.onTimeError_ms, error);
        }
        // Late tones count here as well, unlike in onTimeError_ms.
        timing.onsetError_ms = std::max(timing.onsetError_ms, error);
    }
    timing.timed = static_cast<int>(latencies.size());
    if (latencies.empty()) return timing;
    std::sort(latencies.begin(), latencies.end());
    // The upper of the two middle values when the count is even.
    timing.median_ms = latencies[latencies.size() / 2];
    timing.earliest_ms = latencies.front();
    timing.latest_ms = latencies.back();
    return timing;
}

ServerToneTiming measureServerToneTiming(const std::string& recordingPath, int rate,
                                         const std::string& audioLogPath,
                                         const std::string& toneLogPath) {
    // target_ms stays 0, since the true latency cannot be known from such a recording.
    ServerToneTiming result;
    ToneTiming& timing = result.timing;
    const std::vector<float> samples = readSamples(recordingPath);
    const std::vector<PacingAnchor> anchors = readAnchors(audioLogPath);
    if (samples.empty() || anchors.empty()) {
        timing.problem = "no recording or no anchor in the audio log";
        return result;
    }
    // Onsets in seconds of the recording; moments in seconds of wall time.
    std::vector<double> onsets, moments;
    for (long i : onsetsIn(samples, 0, static_cast<long>(samples.size()), rate))
        onsets.push_back(static_cast<double>(i) / rate);
    for (const Tone& tone : tonesAfterSilence(readToneLog(toneLogPath)))
        if (const double moment = momentThrough(anchors, tone.start_ns); !std::isnan(moment))
            moments.push_back(moment / 1e9);
    if (onsets.empty() || moments.empty()) {
        timing.problem = "no tones heard, or none asked for";
        return result;
    }
    // The recording began at some wall time of its own, and its samples keep the sink's clock,
    // a little off the wall clock. The distance from a moment to its tone's onset is the same
    // for every tone on time, give or take that drift, while other pairs spread out: the
    // densest few milliseconds of distances pair the tones, and a line through those pairs
    // (least squares) is the aim.
    std::vector<double> distances;
    // Every moment is paired with every onset, so the list grows as the product of the two counts.
    for (const double moment : moments)
        for (const double onset : onsets) distances.push_back(onset - moment);
    std::sort(distances.begin(), distances.end());
    constexpr double kPairing = 0.003;
    std::size_t best = 0, bestCount = 0;
    // A window of 3 ms slides over the sorted distances. `to` never moves back, so one pass is
    // enough, and of equally full windows the first is kept.
    for (std::size_t from = 0, to = 0; from < distances.size(); ++from) {
        while (to < distances.size() && distances[to] <= distances[from] + kPairing) ++to;
        if (to - from > bestCount) {
            best = from;
            bestCount = to - from;
        }
    }
    // The middle of the densest window: distances 0.100, 0.101, 0.102 and 0.350 s give a window of
    // three and a shared distance of 0.101 s.
    const double shared = distances[best + bestCount / 2];
    // The first onset from 5 ms before the expected place to 200 ms after it; NaN when there is
    // none.
    auto heardAfter = [&](double moment) {
        const auto next = std::lower_bound(onsets.begin(), onsets.end(), moment + shared - 0.005);
        return next == onsets.end() || *next > moment + shared + 0.2 ? NAN : *next;
    };
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    // Times are taken from the first moment, to keep the squares small and the differences below
    // exact enough.
    const double origin = moments.front();
    for (const double moment : moments) {
        const double heard = heardAfter(moment);
        // Pairs off by more than 3 ms stay out of the fit, so that late tones do not pull the line
        // towards themselves.
        if (std::isnan(heard) || std::abs(heard - moment - shared) > kPairing) continue;
        const double x = moment - origin, y = heard - moment;
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    // The line is flat when fewer than two pairs, or pairs at a single moment, leave the slope
    // undefined.
    const double slope =
        n > 1 && n * sxx - sx * sx > 0 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
    const double intercept = n > 0 ? (sy - slope * sx) / n : shared;
    // A slope of 0.00002 s per second is 20 ppm.
    result.drift_ppm = slope * 1e6;
    std::vector<double> errors;
    for (const double moment : moments) {
        const double heard = heardAfter(moment);
        if (std::isnan(heard)) {
            ++timing.missing;
            continue;
        }
        // Milliseconds from the line: where it expects a distance of 101.0 ms, a tone at 102.5 ms
        // has an error of +1.5 and is late.
        const double error = (heard - moment - intercept - slope * (moment - origin)) * 1000;
        if (error < -1.0)
            ++result.early;
        else if (error > 1.0)
            ++timing.late;
        else
            timing.onTimeError_ms = std::max(timing.onTimeError_ms, std::abs(error));
        // Taken over early, late and on-time tones alike.
        timing.onsetError_ms = std::max(timing.onsetError_ms, std::abs(error));
        errors.push_back(error);
    }
    timing.timed = static_cast<int>(errors.size());
    std::sort(errors.begin(), errors.end());
    // With no tone heard, the three figures keep their zeros.
    if (!errors.empty()) {
        timing.earliest_ms = errors.front();
        timing.latest_ms = errors.back();
        timing.median_ms = errors[errors.size() / 2];
    }
    return result;
}

// A problem replaces the figures altogether, as they may be incomplete then.
std::string describe(const ToneTiming& timing) {
    if (!timing.problem.empty()) return timing.problem;
    char text[320];
    std::snprintf(text, sizeof text,
                  "%d tones after silence (%d not heard, %d late): latency median %.2f ms, %.2f "
                  "to %.2f ms (target %.2f ms); onset error %.3f ms, %.3f ms of the tones on time",
                  timing.timed, timing.missing, timing.late, timing.median_ms, timing.earliest_ms,
                  timing.latest_ms, timing.target_ms, timing.onsetError_ms, timing.onTimeError_ms);
    return text;
}

}  // namespace vex::test
