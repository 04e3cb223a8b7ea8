// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/game_keeper.h"

#include <algorithm>
#include <ctime>

#include "game/flow/game_flow.h"
#include "game/state/game_state.h"
#include "hosts/common/prefs/version.h"
#include "report/report.h"

namespace vex::hosts {

// Turns each finished game of a session into a replay text and hands it to a callback.
// Constructing a keeper makes the feed record in memory and takes the gameEnded hook, which the
// destructor clears. The hook only judges the high score and books keep() for the feed's next
// service, where the text is joined from header, record, quit event and outcome.
GameKeeper::GameKeeper(Session& session, const ReplaySetup& setup,
                       std::function<void(const KeptGame&)> keep)
    : session_(session),
      header_(replayHeaderText({kReplayFormat, kVersion, setup})),
      keep_(std::move(keep)),
      bestBefore_(setup.settings.highScore) {
    session_.feed().keepRecordInMemory();
    flowHooks.gameEnded = [this] { gameEnded(); };
}

GameKeeper::~GameKeeper() {
    flowHooks.gameEnded = nullptr;
}

// Only the first call reports; the flag is never set again, so later calls return at once.
void GameKeeper::setupChanged() {
    if (!setupKept_) return;
    setupKept_ = false;
    reportProblem(
        "the mouse was switched during the run: its games from now on are not kept as replays");
}

void GameKeeper::gameEnded() {
    const bool demo = gs.demoMode != 0;
    const int best = std::max(gs.score, gs.waitingPlayer.score);
    // Compared before the next line raises the mark. From a best of 5000, a game of 6200 counts as
    // a high score and one of 6000 after it does not.
    const bool highScore = best > bestBefore_;
    bestBefore_ = std::max<int>(bestBefore_, gs.highScore);
    if (demo || !setupKept_) return;
    session_.feed().atNextService(
        [this, highScore](platform::HostPort& machine, platform::GameTime now) {
            keep(machine, now, highScore);
        });
}

void GameKeeper::keep(const platform::HostPort& machine, platform::GameTime now, bool highScore) {
    // The session's own outcome, as --verify will find it.
    const ReplayOutcome outcome = session_.outcomeNow(machine, now);
    // The quit carries the same time as the outcome, so the replay stops at the moment its footer
    // describes.
    ScriptEvent quit;
    quit.time = now;
    quit.kind = ScriptEvent::Kind::Quit;
    KeptGame kept;
    kept.replay = header_ + session_.feed().recordInMemory() + formatScriptEvent(quit) + "\n" +
                  replayFooterText(outcome);
    kept.score = std::max(outcome.score1, outcome.score2);
    kept.highScore = highScore;
    keep_(kept);
}

std::function<void(const KeptGame&)> keepOnShelf(std::string directory) {
    // The shelf and the flag live inside the returned function, which is mutable so that the flag
    // lasts from one game to the next.
    return
        [shelf = ReplayShelf(std::move(directory)), warned = false](const KeptGame& game) mutable {
            const std::time_t wall = std::time(nullptr);
            std::tm local{};
            localtime_r(&wall, &local);
            std::string error;
            if (shelf.keep(local, game.score, game.highScore, game.replay, error)) return;
            // Once a run: a full disk says so at the first game, not at every one.
            if (!warned) reportProblem(error);
            warned = true;
        };
}

}  // namespace vex::hosts
