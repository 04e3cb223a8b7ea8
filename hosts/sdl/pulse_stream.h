// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hosts/common/sound/stream_clock.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace vex::hosts {

class SoundFeed;

// The window's sound as a stream of a PulseAudio server (PipeWire's answers as one), which
// asks for a buffer of our size at a time, so that its thread wakes once a buffer, not at
// every one of the server's smaller requests. While nothing sounds or is due the stream rests,
// corked on a queue of silence, and its thread sleeps until the game queues the next tone.
class PulseStream {
  public:
    // Nothing when no server answers. The stream runs from here on, `feed` filling each
    // buffer, until it is destroyed; it goes silent when the server dies.
    static std::unique_ptr<PulseStream> open(SoundFeed& feed);
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    void setPaused(bool paused);

  private:
    explicit PulseStream(SoundFeed& feed);
    bool connect();
    static void wake(pa_context* context, void* self);
    static void wake(pa_stream* stream, void* self);
    static void writable(pa_stream* stream, std::size_t bytes, void* self);
    static void restartClock(pa_stream* stream, void* self);
    void wakeForTone();
    // The loop's lock held: corks or uncorks the stream as paused_ and resting_ say.
    void corkAsNeeded();

    SoundFeed& feed_;
    // Under the loop's lock.
    bool feeding_ = false;       // the feed has its latency
    std::int64_t position_ = 0;  // samples written
    std::int64_t silent_ = 0;    // of them, the last ones that were all silence
    std::int64_t queueFrames_ = 0;
    bool paused_ = false;
    bool resting_ = false;
    bool corked_ = true;
    StreamClock clock_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
};

}  // namespace vex::hosts
