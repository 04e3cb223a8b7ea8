// SPDX-License-Identifier: GPL-3.0-or-later
// Measures, on the virtual PC at VGA Medium, how long one full 55-alien march pass lasts and
// how long the missile takes from the base to the top burst, in game time.
#include <cstdio>
#include <string>

#include "game/base/base.h"
#include "game/flow/game_flow.h"
#include "game/formation/formation.h"
#include "game/graphics/graphics.h"
#include "game/input/input.h"
#include "game/state/game_state.h"
#include "hosts/common/files/run_outputs.h"
#include "platform/font.h"
#include "platform/machine.h"
#include "support/game_state_builder.h"

namespace {

using namespace vex;

// Notes the first moment the missile's flight is over.
class WatchHost : public platform::Host {
  public:
    bool watching = false;
    platform::GameTime flightOver = -1;

    void sync(platform::HostPort&, platform::GameTime now) override {
        if (watching && flightOver < 0 && gs.missileGone == 1) flightOver = now;
    }
    platform::GameTime nextInputTime(platform::GameTime now) override {
        return now + platform::Machine::kSyncQuantum;
    }
};

void startOnePlayerGame() {
    test::setScoreTables(gs);
    test::setStartChoice(gs, 1);
    gs.soundOn = 0;
    test::startFirstWave();
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto fonts = platform::loadConsoleFonts("", error);
    if (!fonts) {
        std::fprintf(stderr, "march_bench: %s\n", error.c_str());
        return 1;
    }
    platform::Machine machine(fonts->text8x16, fonts->graphics8x8);
    WatchHost host;
    machine.attachHost(&host);
    bindMachine(&machine);
    gs.keyboardHandlerCode = kKeyboardHandlerWords;
    gs.adapterChoice = 2;
    gs.speedLetter = std::string(1, 'm');
    applyHardwareProfile();
    machine.randomize(1.0f);
    startOnePlayerGame();

    // Passes until one visits all 55 cells with every alien alive (no edge turn, no drop).
    const platform::GameTime passStart = machine.now();
    runGameTick();
    const double pass_s = platform::gameTimeToSeconds(machine.now() - passStart);

    // A missile from the base's start place, whose column no alien or shield covers.
    gs.baseX = 10;
    fireMissile();
    const platform::GameTime fired = machine.now();
    host.watching = true;
    while (host.flightOver < 0 && gs.livesLeft > 0) runGameTick();
    const double climb_s =
        host.flightOver < 0 ? -1.0 : platform::gameTimeToSeconds(host.flightOver - fired);

    std::printf("VGA Medium: full 55-alien pass %.3f s of game time (cellDelay %d)\n", pass_s,
                gs.cellDelay);
    std::printf("VGA Medium: missile from the base to the top burst %.3f s (missileStep %d)\n",
                climb_s, gs.missileStep);
    // The speed brake: one empty iteration, and what Low VGA's count adds to every cell.
    const platform::GameTime loopStart = machine.now();
    machine.busyLoop(1000);
    const double iteration_us =
        platform::gameTimeToSeconds(machine.now() - loopStart) * 1e6 / 1000.0;
    std::printf("busy-loop iteration %.2f us; Low VGA's 900 iterations add %.2f ms to a cell\n",
                iteration_us, iteration_us * 900.0 / 1000.0);
    // With a path: a screenshot of the game in progress, two aliens shot and a shield bitten.
    if (argc > 1) {
        gs.hitColumn = 3, gs.hitRow = 2;
        hitAlien();
        gs.hitColumn = 11, gs.hitRow = 5;
        hitAlien();
        gs.baseX = 30;
        gs.missileGone = 1;
        fireMissile();
        for (int i = 0; i < 3; ++i) runGameTick();
        if (!hosts::writeScreenshot(argv[1], machine, hosts::OutputNamedBy::CommandLine, error)) {
            std::fprintf(stderr, "march_bench: %s\n", error.c_str());
            return 1;
        }
    }
    bindMachine(nullptr);
    return 0;
}
