#include "hosts/headless/headless_host.h"

#include <algorithm>

namespace vex::hosts {

void HeadlessHost::sync(platform::HostPort& machine, platform::GameTime now) {
    feed_.service(machine, now);
}

platform::GameTime HeadlessHost::nextInputTime(platform::GameTime now) {
    // Nothing scheduled: the machine may idle for an hour at a time (a signal still ends it
    // at the next sync).
    constexpr platform::GameTime kFar = 3600 * platform::kNanosPerSecond;
    platform::GameTime next = feed_.nextEventTime();
    if (next <= now) return now + 1;
    return std::min(next, now + kFar);
}

}  // namespace vex::hosts
