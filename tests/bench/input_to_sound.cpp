// SPDX-License-Identifier: GPL-3.0-or-later
// How long a key takes to be heard: records a PulseAudio sink's monitor (the server named by
// PULSE_SERVER), presses a key through XTest and finds the first sample of the shot's tone
// sweep (a square wave of 900 Hz) that follows it. A sample's time is when the sink plays it,
// as the server reports (the monitor hears it ahead of that by the sink's latency). Usage:
//   input_to_sound NAME KEY SAMPLES SOURCE [RESTART_KEYS]
// NAME is part of the window's title; SOURCE the monitor to record. A key is pressed only
// after the sound has been free of tones other than ticks for a while (the last effect over,
// the last missile gone); three keys in a row that bring no tone (the game ended) send
// RESTART_KEYS, taps half a second apart. Prints "samples missed p50_ms p99_ms"; with
// INPUT_TO_SOUND_TIMES set, also each key's and its tone's wall time (steady clock ns) on
// stderr, to split the latency with the game's VEXARON_AUDIO_LOG.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "bench/x_window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
// Half a period of the sweep's first tones (900 Hz, then 865), in samples, and the slack
// around it; the alien hit's sweep starts at 800 Hz (30 samples).
constexpr double kHalfPeriod = kRate / 900.0 / 2.0;
constexpr double kShortestHalf = 24.5, kLongestHalf = 28.8;
constexpr float kLevel = 0.02f;  // of 0.2 at full volume: well clear of a step's ringing

double nowNs() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count());
}

// The monitor's samples as they arrive, each read with the wall time at which the sink plays
// the sample after it.
class Recorder {
  public:
    bool start(const char* source, std::string& problem) {
        loop_ = pa_threaded_mainloop_new();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "input_to_sound");
        pa_context_set_state_callback(context_, &Recorder::wake, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            problem = "cannot reach the sound server";
            return false;
        }
        pa_threaded_mainloop_lock(loop_);
        pa_threaded_mainloop_start(loop_);
        pa_context_state_t state;
        while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(state))
            pa_threaded_mainloop_wait(loop_);
        if (state != PA_CONTEXT_READY) {
            pa_threaded_mainloop_unlock(loop_);
            problem = "cannot reach the sound server";
            return false;
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 1};
        stream_ = pa_stream_new(context_, "monitor", &spec, nullptr);
        pa_stream_set_read_callback(stream_, &Recorder::readable, this);
        pa_stream_set_state_callback(stream_, &Recorder::wake, this);
        // A millisecond a fragment, so that a sample is seen soon after the sink takes it.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = kRate / 1000 * sizeof(float);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        pa_stream_connect_record(stream_, source, &attr, flags);
        pa_stream_state_t streamState;
        while ((streamState = pa_stream_get_state(stream_)) != PA_STREAM_READY &&
               PA_STREAM_IS_GOOD(streamState))
            pa_threaded_mainloop_wait(loop_);
        pa_threaded_mainloop_unlock(loop_);
        if (streamState != PA_STREAM_READY) {
            problem = std::string("cannot record ") + source;
            return false;
        }
        return true;
    }
    ~Recorder() {
        if (loop_ != nullptr) pa_threaded_mainloop_stop(loop_);
        if (stream_ != nullptr) pa_stream_unref(stream_);
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
    }

    // A copy of the samples from `from` on, and the index after the last.
    long copy(long from, std::vector<float>& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        from = std::clamp(from, 0L, static_cast<long>(samples_.size()));
        out.assign(samples_.begin() + from, samples_.end());
        return static_cast<long>(samples_.size());
    }
    // When the sink plays sample `index` (one already read): from the nearest read at or after
    // it; NaN when no read is known.
    double playedAt(long index) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Read& read : reads_)
            if (read.end >= index) return read.played_ns - (read.end - index) * 1e9 / kRate;
        return reads_.empty() ? NAN : reads_.back().played_ns;
    }
    // The first sample played at or after `wall_ns` among those read so far (the count read
    // when none is).
    long sampleAt(double wall_ns) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Read& read : reads_)
            if (read.played_ns >= wall_ns) {
                const long back = static_cast<long>((read.played_ns - wall_ns) * kRate / 1e9);
                return std::max(0L, read.end - back);
            }
        return static_cast<long>(samples_.size());
    }

  private:
    struct Read {
        long end;          // samples read up to here
        double played_ns;  // when the sink plays sample `end`
    };
    static void wake(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<Recorder*>(self)->loop_, 0);
    }
    static void wake(pa_stream*, void* self) {
        pa_threaded_mainloop_signal(static_cast<Recorder*>(self)->loop_, 0);
    }
    static void readable(pa_stream* stream, std::size_t, void* self) {
        static_cast<Recorder*>(self)->take(stream);
    }
    void take(pa_stream* stream) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0) {
            if (bytes == 0) break;
            std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t count = bytes / sizeof(float);
            if (data != nullptr) {
                const auto* values = static_cast<const float*>(data);
                samples_.insert(samples_.end(), values, values + count);
            } else {
                samples_.insert(samples_.end(), count, 0.0f);  // a hole: silence
            }
            pa_stream_drop(stream);
            // For a record stream the latency is from the capture of the next sample to read
            // to now; a monitor captures ahead of the sink, so it is negative by the sink's
            // latency.
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
                const double signedNs =
                    (negative ? -1.0 : 1.0) * static_cast<double>(latency) * 1e3;
                reads_.push_back({static_cast<long>(samples_.size()), nowNs() - signedNs});
            }
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::mutex mutex_;
    std::vector<float> samples_;
    std::vector<Read> reads_;
};

// The sign changes of a square wave, with a dead band so that a step's ringing is not one:
// the sample index of each, and whether it falls.
struct Edge {
    long at;
    bool falls;
};
std::vector<Edge> edgesOf(const std::vector<float>& samples, long offset) {
    std::vector<Edge> edges;
    int side = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int now = samples[i] > kLevel ? 1 : samples[i] < -kLevel ? -1 : side;
        if (side != 0 && now != side) edges.push_back({offset + static_cast<long>(i), now < 0});
        side = now;
    }
    return edges;
}

// The first sample of the first 900 Hz tone among `samples` (from index `offset`): a wave
// that starts at its top, so its first falling edge is half a period in.
std::optional<long> shotOnset(const std::vector<float>& samples, long offset) {
    const std::vector<Edge> edges = edgesOf(samples, offset);
    auto half = [](long a, long b) {
        const double d = static_cast<double>(b - a);
        return d >= kShortestHalf && d <= kLongestHalf;
    };
    for (std::size_t i = 0; i + 2 < edges.size(); ++i)
        if (edges[i].falls && half(edges[i].at, edges[i + 1].at) &&
            half(edges[i + 1].at, edges[i + 2].at))
            return edges[i].at - std::lround(kHalfPeriod);
    return std::nullopt;
}

// Nothing but ticks (no two edges less than 2 ms apart: a wave above 240 Hz) in the 150 ms of
// sound played before `wall_ns`.
bool quiet(Recorder& recorder, double wall_ns, std::vector<float>& recent) {
    const long from = recorder.sampleAt(wall_ns - 150e6);
    const long end = recorder.copy(from, recent);
    if (end - from < kRate / 10) return false;
    const std::vector<Edge> edges = edgesOf(recent, from);
    for (std::size_t i = 1; i < edges.size(); ++i)
        if (edges[i].at - edges[i - 1].at < kRate / 240) return false;
    return true;
}

void key(Display* display, KeyCode code, bool down) {
    XTestFakeKeyEvent(display, code, down ? True : False, 0);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: input_to_sound NAME KEY SAMPLES SOURCE [RESTART_KEYS]\n");
        return 2;
    }
    const std::string name = argv[1];
    const int samples = std::atoi(argv[3]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "input_to_sound: cannot open the display\n");
        return 1;
    }
    int xtest[4];
    if (!XTestQueryExtension(display, &xtest[0], &xtest[1], &xtest[2], &xtest[3])) {
        std::fprintf(stderr, "input_to_sound: the display has no XTEST\n");
        return 1;
    }
    const std::vector<KeyCode> keys = vex::bench::keyCodes(display, argv[2]);
    const std::vector<KeyCode> restart = vex::bench::keyCodes(display, argc == 6 ? argv[5] : "");
    if (keys.size() != 1 || keys[0] == 0 || samples < 1) {
        std::fprintf(stderr, "input_to_sound: bad key or sample count\n");
        return 2;
    }
    Window window = 0;
    for (int i = 0; i < 200 && window == 0; ++i) {
        window = vex::bench::findWindow(display, DefaultRootWindow(display), name);
        if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (window == 0) {
        std::fprintf(stderr, "input_to_sound: no window titled \"%s\"\n", name.c_str());
        return 1;
    }
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);

    Recorder recorder;
    std::string problem;
    if (!recorder.start(argv[4], problem)) {
        std::fprintf(stderr, "input_to_sound: %s\n", problem.c_str());
        return 1;
    }
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> settle_ms(950, 1030);
    std::vector<double> latencies;
    std::vector<float> recent;
    int missed = 0, missedInARow = 0, unquiet = 0;
    while (static_cast<int>(latencies.size()) < samples) {
        if (missed > samples || unquiet > 30 * samples) break;
        // The last shot's missile gone and its sounds over, at a time unrelated to the
        // sound's buffers; then the last 150 ms must hold nothing but ticks.
        std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms(random)));
        double pressed = nowNs();
        for (; !quiet(recorder, pressed, recent) && unquiet <= 30 * samples; pressed = nowNs()) {
            ++unquiet;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        key(display, keys[0], true);
        std::optional<double> heard;
        for (const double giveUp = pressed + 400e6; !heard && nowNs() < giveUp;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const long from = recorder.sampleAt(pressed);
            recorder.copy(from, recent);
            if (const std::optional<long> onset = shotOnset(recent, from))
                heard = recorder.playedAt(*onset);
        }
        key(display, keys[0], false);
        if (heard && *heard >= pressed) {
            latencies.push_back((*heard - pressed) / 1e6);
            if (std::getenv("INPUT_TO_SOUND_TIMES") != nullptr)
                std::fprintf(stderr, "key %.0f heard %.0f\n", pressed, *heard);
            missedInARow = 0;
            continue;
        }
        ++missed;
        if (++missedInARow >= 3) {
            for (KeyCode code : restart) {
                key(display, code, true);
                key(display, code, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            missedInARow = 0;
        }
    }
    XCloseDisplay(display);
    if (latencies.empty()) {
        std::fprintf(stderr, "input_to_sound: no key brought its tone\n");
        return 1;
    }
    std::fprintf(stderr, "input_to_sound: %d times the sound was not quiet; waited 50 ms more\n",
                 unquiet);
    vex::bench::printLatencies(latencies, missed, "INPUT_TO_SOUND_ALL");
    return 0;
}
