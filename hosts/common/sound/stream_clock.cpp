// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/sound/stream_clock.h"

namespace vex::hosts {

StreamClock::StreamClock(int sampleRate, std::int64_t window_ns)
    : sampleRate_(sampleRate), window_ns_(window_ns) {}

std::int64_t StreamClock::timeOf(std::int64_t samples) const {
    return samples * 1'000'000'000 / sampleRate_;
}

std::int64_t StreamClock::heardAt(std::int64_t wall_ns, std::int64_t position) {
    const std::int64_t phase = wall_ns - timeOf(position);
    // One that came later than this one, for later samples, is never the earliest again.
    while (!earliest_.empty() && earliest_.back().phase_ns >= phase) earliest_.pop_back();
    earliest_.push_back({wall_ns, phase});
    while (earliest_.front().wall_ns < wall_ns - window_ns_) earliest_.pop_front();
    return earliest_.front().phase_ns + timeOf(position);
}

}  // namespace vex::hosts
