/*
 * Holds the state shared by the whole game and the machine it runs on; bindMachine must be called
 * with a machine before pc() is used, or pc() aborts.
 */
#include "game/game_state.h"

#include <cstdio>
#include <cstdlib>

namespace vex {

GameState gs;
std::string commandLineText;

namespace {
// Borrowed, not owned: nothing here deletes it, so the machine must outlive its use.
platform::Machine* boundMachine = nullptr;
}

platform::Machine& pc() {
    if (boundMachine == nullptr) {
        std::fprintf(stderr, "vexaron: internal error: no machine bound\n");
        std::abort();
    }
    return *boundMachine;
}

void bindMachine(platform::Machine* machine) {
    boundMachine = machine;
}

}  // namespace vex
