// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/game_keeper.h"

#include <algorithm>
#include <ctime>

#include "game/flow/game_flow.h"
#include "game/settings/settings_file.h"
#include "game/state/game_state.h"
#include "hosts/common/files/host_files.h"
#include "hosts/common/files/run_outputs.h"
#include "hosts/common/prefs/version.h"
#include "report/report.h"

namespace vex::hosts {

namespace {

constexpr std::size_t kRecordFields = 19;  // bytes 55 to 73

}  // namespace

ReplaySetup setupOfRun(const std::string& settingsPath, const std::string& number, bool mouse,
                       int clockStart) {
    std::string text, problem;
    std::string fields;
    const std::string header = settingsHeaderLine();
    if (readRegularFile(settingsPath, 4096, text, problem) == ReadOutcome::Read &&
        text.compare(0, header.size(), header) == 0)
        fields = text.substr(header.size(), kRecordFields);
    ReplaySetup setup = setupFromSettingsRecord(fields);
    setup.number = number.empty() ? "0" : number;
    setup.mouse = mouse;
    setup.clockStart = clockStart;
    return setup;
}

GameKeeper::GameKeeper(InputFeed& feed, ReplaySetup setup,
                       std::function<void(const KeptGame&)> keep)
    : feed_(feed), setup_(std::move(setup)), keep_(std::move(keep)), bestBefore_(setup_.highScore) {
    feed_.keepRecordInMemory();
    tones_.add(kToneLogHeading);
    flowHooks.gameEnded = [this] { gameEnded(); };
}

GameKeeper::~GameKeeper() {
    flowHooks.gameEnded = nullptr;
}

void GameKeeper::toneHeard(const platform::ToneRecord& tone) {
    tones_.add(toneLogLine(tone));
}

void GameKeeper::gameEnded() {
    const bool demo = gs.demoMode != 0;
    ReplayOutcome outcome;
    outcome.players = std::max<int>(1, gs.playerCount);
    outcome.scores = gs.currentPlayer == 2 ? std::array<int, 2>{gs.waitingPlayer.score, gs.score}
                                           : std::array<int, 2>{gs.score, gs.waitingPlayer.score};
    const int best = std::max(outcome.scores[0], outcome.scores[1]);
    const bool highScore = best > bestBefore_;
    bestBefore_ = std::max<int>(bestBefore_, gs.highScore);
    if (demo) return;
    feed_.atNextService(
        [this, outcome, highScore](platform::HostPort& machine, platform::GameTime now) {
            keep(machine, now, outcome, highScore);
        });
}

void GameKeeper::keep(const platform::HostPort& machine, platform::GameTime now,
                      const ReplayOutcome& ended, bool highScore) {
    ReplayOutcome outcome = ended;
    outcome.gameTime = now;
    outcome.dumpSha256 = sha256Hex(screenDump(machine));
    outcome.tonesSha256 = tones_.hex();
    ScriptEvent quit;
    quit.time = now;
    quit.kind = ScriptEvent::Kind::Quit;
    KeptGame kept;
    kept.replay = replayHeader(setup_, kVersion) + feed_.recordInMemory() +
                  formatScriptEvent(quit) + "\n" + replayFooter(outcome);
    kept.score = std::max(outcome.scores[0], outcome.scores[1]);
    kept.highScore = highScore;
    keep_(kept);
}

std::function<void(const KeptGame&)> keepOnShelf(std::string directory) {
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
