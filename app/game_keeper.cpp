// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/game_keeper.h"

#include <algorithm>
#include <ctime>

#include "game/flow/game_flow.h"
#include "game/state/game_state.h"
#include "hosts/common/prefs/version.h"
#include "report/report.h"

namespace vex::app {

GameKeeper::GameKeeper(hosts::Session& session, const hosts::ReplaySetup& setup,
                       std::string directory)
    : session_(session),
      header_(hosts::replayHeaderText({hosts::kReplayFormat, hosts::kVersion, setup})),
      shelf_(std::move(directory)),
      bestBefore_(setup.settings.highScore) {
    session_.feed().keepRecordInMemory();
    flowHooks.gameEnded = [this] { gameEnded(); };
}

GameKeeper::~GameKeeper() {
    flowHooks.gameEnded = nullptr;
}

void GameKeeper::gameEnded() {
    const bool demo = gs.demoMode != 0;
    const int best = std::max(gs.score, gs.waitingPlayer.score);
    const bool highScore = best > bestBefore_;
    bestBefore_ = std::max<int>(bestBefore_, gs.highScore);
    if (demo) return;
    session_.feed().atNextService(
        [this, highScore](platform::HostPort& machine, platform::GameTime now) {
            keep(machine, now, highScore);
        });
}

void GameKeeper::keep(const platform::HostPort& machine, platform::GameTime now, bool highScore) {
    const hosts::ReplayOutcome outcome = session_.outcomeNow(machine, now);
    hosts::ScriptEvent quit;
    quit.time = now;
    quit.kind = hosts::ScriptEvent::Kind::Quit;
    const std::string replay = header_ + session_.feed().recordInMemory() +
                               hosts::formatScriptEvent(quit) + "\n" +
                               hosts::replayFooterText(outcome);
    const std::time_t wall = std::time(nullptr);
    std::tm local{};
    localtime_r(&wall, &local);
    std::string error;
    if (shelf_.keep(local, std::max(outcome.score1, outcome.score2), highScore, replay, error))
        return;
    // Once a run: a full disk says so at the first game, not at every one.
    if (!warned_) reportProblem(error);
    warned_ = true;
}

}  // namespace vex::app
