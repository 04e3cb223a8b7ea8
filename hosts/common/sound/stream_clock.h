// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>

namespace vex::hosts {

// When a sound device's samples are heard, from the wall times of its requests for them. A
// request is answered some while after the device took the samples before it: the thread that
// answers wakes late by however long the machine kept it waiting, and a server asks when a
// block of its own runs out. Neither is ever early, so the earliest request of the last
// moment, carried forward by the samples since, is the truest: placing tones by it rather than
// by each request's own time keeps them on the device's beat.
class StreamClock {
  public:
    // `window_ns`: how long a request stays the reference, short enough that a device clock
    // drifting from the wall clock moves the estimate no more than a few microseconds.
    StreamClock(int sampleRate, std::int64_t window_ns);

    // A request that came at `wall_ns` for the samples from stream sample `position` on: the
    // wall time, in the same sense, from which they are heard.
    std::int64_t heardAt(std::int64_t wall_ns, std::int64_t position);
    // The samples no longer follow the earlier ones at the device's pace (it paused, or ran
    // dry and played silence of its own): the earlier requests tell nothing more.
    void restart() { earliest_.clear(); }

  private:
    struct Request {
        std::int64_t wall_ns;
        std::int64_t phase_ns;  // its wall time less the time of the samples before it
    };
    std::int64_t timeOf(std::int64_t samples) const;

    int sampleRate_;
    std::int64_t window_ns_;
    std::deque<Request> earliest_;  // of the window, rising phases: the front is the earliest
};

}  // namespace vex::hosts
