// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/pulse_stream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

#include "hosts/sdl/sound_feed.h"

namespace vex::hosts {

namespace {

// The server asks for this much at a time, about 5.3 ms: the placement's buffer.
constexpr std::uint32_t kRequestFrames = 256;
// What the server keeps queued, the sink's own latency included: enough that a buffer asked
// for a few milliseconds late on a busy machine still comes in time.
constexpr std::uint32_t kQueueFrames = 2 * kRequestFrames;
// Silence written before the stream may rest, half a second: the title screen and the menus
// rest, but play, whose march ticks four times a second, keeps the stream running, so its tones
// stay placed by the clock's half second of requests and not by the one after each rest, which
// a busy machine can answer milliseconds late.
constexpr std::int64_t kRestAfterFrames = SoundFeed::kRate / 2;

class LoopLock {
  public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
        pa_threaded_mainloop_lock(loop_);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

// Waits, the loop's lock held, until `read()` gives `ready` or a state past hope; true when
// ready.
template <typename State, typename Read, typename Good>
bool waitUntil(pa_threaded_mainloop* loop, Read read, State ready, Good good) {
    State state;
    while ((state = read()) != ready && good(state)) pa_threaded_mainloop_wait(loop);
    return state == ready;
}

}  // namespace

// Half a second of requests: a device's clock 150 ppm off the wall clock (this machine's null
// sink against its steady clock) moves 0.075 ms in it.
PulseStream::PulseStream(SoundFeed& feed) : feed_(feed), clock_(SoundFeed::kRate, 500'000'000) {}

std::unique_ptr<PulseStream> PulseStream::open(SoundFeed& feed) {
    std::unique_ptr<PulseStream> stream(new PulseStream(feed));
    if (!stream->connect()) return nullptr;
    return stream;
}

bool PulseStream::connect() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return false;
    pa_threaded_mainloop_set_name(loop_, "vex-sound");
    // Samples go over the socket, not through shared memory: a shared block's release is a
    // second message, and wake-up, for every buffer; a copy of one buffer costs far less.
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "VEXARON");
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
    pa_proplist_sets(properties, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
    context_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "VEXARON", properties);
    pa_proplist_free(properties);
    if (context_ == nullptr) return false;
    pa_context_set_state_callback(context_, &PulseStream::wake, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    LoopLock lock(loop_);
    if (pa_threaded_mainloop_start(loop_) < 0) return false;
    if (!waitUntil(
            loop_, [this] { return pa_context_get_state(context_); }, PA_CONTEXT_READY,
            PA_CONTEXT_IS_GOOD))
        return false;

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, SoundFeed::kRate, 1};
    stream_ = pa_stream_new(context_, "VEXARON", &spec, nullptr);
    if (stream_ == nullptr) return false;
    pa_stream_set_state_callback(stream_, &PulseStream::wake, this);
    pa_stream_set_write_callback(stream_, &PulseStream::writable, this);
    pa_stream_set_started_callback(stream_, &PulseStream::restartClock, this);
    pa_stream_set_underflow_callback(stream_, &PulseStream::restartClock, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = kQueueFrames * sizeof(float);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = kRequestFrames * sizeof(float);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // Corked until the feed knows the request size the server granted.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
        return false;
    if (!waitUntil(
            loop_, [this] { return pa_stream_get_state(stream_); }, PA_STREAM_READY,
            PA_STREAM_IS_GOOD))
        return false;
    // A server that grants larger requests gets a longer latency.
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
    const std::uint32_t frames =
        granted != nullptr ? std::max(granted->minreq / sizeof(float), std::size_t{kRequestFrames})
                           : kRequestFrames;
    queueFrames_ = granted != nullptr
                       ? std::max(granted->tlength / sizeof(float), std::size_t{kQueueFrames})
                       : kQueueFrames;
    feed_.start(SoundFeed::latencyFor(static_cast<std::int64_t>(frames) * 1'000'000'000 /
                                      SoundFeed::kRate));
    feeding_ = true;
    feed_.setWaker([this] { wakeForTone(); });
    paused_ = false;
    corkAsNeeded();
    return true;
}

PulseStream::~PulseStream() {
    feed_.setWaker(nullptr);  // on the game's thread, as tones are queued
    // The thread first, so that the feed is never asked for samples again.
    if (loop_ != nullptr) pa_threaded_mainloop_stop(loop_);
    if (stream_ != nullptr) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    if (context_ != nullptr) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
}

void PulseStream::setPaused(bool paused) {
    LoopLock lock(loop_);
    paused_ = paused;
    corkAsNeeded();
}

// On the game's thread, for a tone queued while the stream rests.
void PulseStream::wakeForTone() {
    LoopLock lock(loop_);
    resting_ = false;
    corkAsNeeded();
}

void PulseStream::corkAsNeeded() {
    const bool cork = paused_ || resting_;
    if (cork == corked_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    corked_ = cork;
    // The samples from here on are played from a moment of their own.
    clock_.restart();
    if (pa_operation* operation = pa_stream_cork(stream_, cork ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(operation);
}

// Playback began, or the server ran out of samples and played silence of its own.
void PulseStream::restartClock(pa_stream*, void* self) {
    static_cast<PulseStream*>(self)->clock_.restart();
}

void PulseStream::wake(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseStream*>(self)->loop_, 0);
}

void PulseStream::wake(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseStream*>(self)->loop_, 0);
}

// On the loop's thread, its lock held.
void PulseStream::writable(pa_stream* stream, std::size_t, void* self) {
    auto* pulse = static_cast<PulseStream*>(self);
    // The server may hand out less room at once than it asked for.
    std::size_t bytes;
    while ((bytes = pa_stream_writable_size(stream)) >= sizeof(float) &&
           bytes != static_cast<std::size_t>(-1)) {
        void* data = nullptr;
        if (pa_stream_begin_write(stream, &data, &bytes) < 0 || data == nullptr) return;
        bytes -= bytes % sizeof(float);
        if (bytes == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        const int count = static_cast<int>(bytes / sizeof(float));
        // Corked, a request the server sent before it knew tops the queue up with silence:
        // when it plays is unknown until the stream runs again.
        bool silent = true;
        if (pulse->feeding_ && !pulse->corked_)
            silent = pulse->feed_.fill(static_cast<float*>(data), count,
                                       pulse->clock_.heardAt(steadyNanos(), pulse->position_));
        else
            std::memset(data, 0, bytes);
        pulse->position_ += count;
        pulse->silent_ = silent ? pulse->silent_ + count : 0;
        if (pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    }
    // Once all the server holds of ours has long been silence, the stream may rest: corked, it
    // plays nothing and asks for nothing.
    if (pulse->feeding_ && !pulse->corked_ &&
        pulse->silent_ >= std::max(pulse->queueFrames_, kRestAfterFrames) &&
        pulse->feed_.mayRest()) {
        pulse->resting_ = true;
        pulse->corkAsNeeded();
    }
}

}  // namespace vex::hosts
