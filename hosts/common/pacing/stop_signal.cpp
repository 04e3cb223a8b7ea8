// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/pacing/stop_signal.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "report/report.h"

namespace vex::hosts {

namespace {
// The type a signal handler may write while the program reads it; volatile makes each check look
// at it afresh.
volatile std::sig_atomic_t stoppedBy = 0;
extern "C" void onStopSignal(int number) {
    stoppedBy = number;
}
}  // namespace

void installStopSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART is set, so a blocking system call can return early with EINTR when one of
    // these arrives.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(number, &action, nullptr);
}

bool stopRequested() {
    return stoppedBy != 0;
}

int stopSignal() {
    return stoppedBy;
}

namespace {
std::function<void()>& saveBeforeEnding() {
    static std::function<void()> save;
    return save;
}
}  // namespace

void setSaveBeforeEndingAtOnce(std::function<void()> save) {
    saveBeforeEnding() = std::move(save);
}

void endAtOnce(const std::string& why) {
    // Once only, should the save itself end up here again.
    if (auto save = std::exchange(saveBeforeEnding(), nullptr)) save();
    reportProblem(why);
    // Skips destructors and atexit handlers, so the save above has to have finished its writing
    // itself.
    std::_Exit(1);
}

}  // namespace vex::hosts
