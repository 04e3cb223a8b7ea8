/*
 * Latches SIGINT or SIGTERM in a flag for callers to poll; nothing here clears it, so
 * stopRequested() stays true after the first signal.
 */
#include "hosts/common/stop_signal.h"

#include <csignal>

namespace vex::hosts {

namespace {
volatile std::sig_atomic_t stopFlag = 0;
extern "C" void onStopSignal(int) {
    stopFlag = 1;
}
}  // namespace

void installStopSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested() {
    return stopFlag != 0;
}

}  // namespace vex::hosts
