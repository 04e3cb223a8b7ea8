// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/pacing/stop_signal.h"

#include <csignal>
#include <initializer_list>

namespace vex::hosts {

namespace {
volatile std::sig_atomic_t stoppedBy = 0;
extern "C" void onStopSignal(int number) {
    stoppedBy = number;
}
}  // namespace

void installStopSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(number, &action, nullptr);
}

bool stopRequested() {
    return stoppedBy != 0;
}

int stopSignal() {
    return stoppedBy;
}

}  // namespace vex::hosts
