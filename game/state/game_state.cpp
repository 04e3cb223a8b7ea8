// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/game_state.h"

#include <cstdlib>

#include "report/report.h"

namespace vex {

// Holds the run's one shared state and the machine pointer behind pc(). bindMachine must come
// before the first pc() call, which otherwise reports and aborts.
GameState gs;
std::string commandLineText;

namespace {
platform::Machine* boundMachine = nullptr;
}

platform::Machine& pc() {
    if (boundMachine == nullptr) {
        reportProblem("internal error: no machine bound");
        std::abort();
    }
    return *boundMachine;
}

void bindMachine(platform::Machine* machine) {
    boundMachine = machine;
}

}  // namespace vex
