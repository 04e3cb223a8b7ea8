// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/game_keeper.h"

#include <algorithm>
#include <ctime>

#include "game/flow/game_flow.h"
#include "game/settings/settings_file.h"
#include "game/state/game_state.h"
#include "hosts/common/files/host_files.h"
#include "hosts/common/files/run_outputs.h"
#include "hosts/common/prefs/version.h"
#include "report/report.h"

namespace vex::app {

namespace {

// Builds a replay text at a game's end and hands it to the shelf. gameEnded, called through
// flowHooks, copies the scores out of gs and leaves the rest to keep, which the feed runs at its
// next service. keep adds the time and the digests, then joins header, recorded input, a quit
// event and footer. The tone digest is not restarted between games, so it covers the tones heard
// since the keeper was made.
constexpr std::size_t kRecordFields = 19;  // bytes 55 to 73

}  // namespace

hosts::ReplaySetup setupOfRun(const std::string& settingsPath, const std::string& number,
                              bool mouse, int clockStart) {
    std::string text, problem;
    std::string fields;
    const std::string header = settingsHeaderLine();
    // fields stays empty when the file can't be read or opens with another header. A matching
    // header also means substr starts within the text; a short file gives fewer than 19
    // characters.
    if (hosts::readRegularFile(settingsPath, 4096, text, problem) == hosts::ReadOutcome::Read &&
        text.compare(0, header.size(), header) == 0)
        fields = text.substr(header.size(), kRecordFields);
    hosts::ReplaySetup setup = hosts::setupFromSettingsRecord(fields);
    setup.number = number.empty() ? "0" : number;
    setup.mouse = mouse;
    setup.clockStart = clockStart;
    return setup;
}

GameKeeper::GameKeeper(hosts::InputFeed& feed, hosts::ReplaySetup setup, std::string directory)
    : feed_(feed),
      setup_(std::move(setup)),
      shelf_(std::move(directory)),
      bestBefore_(setup_.highScore) {
    feed_.keepRecordInMemory();
    tones_.add(hosts::kToneLogHeading);
    flowHooks.gameEnded = [this] { gameEnded(); };
}

GameKeeper::~GameKeeper() {
    // The hook's lambda holds this, so it must not outlive the keeper.
    flowHooks.gameEnded = nullptr;
}

void GameKeeper::toneHeard(const platform::ToneRecord& tone) {
    tones_.add(hosts::toneLogLine(tone));
}

void GameKeeper::gameEnded() {
    const bool demo = gs.demoMode != 0;
    hosts::ReplayOutcome outcome;
    outcome.players = std::max<int>(1, gs.playerCount);
    // gs.score belongs to the current player: with player 2 current on 300 and 500 waiting, scores
    // is {500, 300}.
    outcome.scores = gs.currentPlayer == 2 ? std::array<int, 2>{gs.waitingPlayer.score, gs.score}
                                           : std::array<int, 2>{gs.score, gs.waitingPlayer.score};
    const int best = std::max(outcome.scores[0], outcome.scores[1]);
    // Compared before bestBefore_ moves up, and a tie is no high score: 500 against 500 gives
    // false.
    const bool highScore = best > bestBefore_;
    bestBefore_ = std::max<int>(bestBefore_, gs.highScore);
    if (demo) return;
    feed_.atNextService(
        [this, outcome, highScore](platform::HostPort& machine, platform::GameTime now) {
            keep(machine, now, outcome, highScore);
        });
}

void GameKeeper::keep(const platform::HostPort& machine, platform::GameTime now,
                      const hosts::ReplayOutcome& ended, bool highScore) {
    hosts::ReplayOutcome outcome = ended;
    outcome.gameTime = now;
    outcome.dumpSha256 = hosts::sha256Hex(hosts::screenDump(machine));
    outcome.tonesSha256 = tones_.hex();
    hosts::ScriptEvent quit;
    // The quit gets the same game time as the footer, so script and outcome end at one moment.
    quit.time = now;
    quit.kind = hosts::ScriptEvent::Kind::Quit;
    const std::string replay = hosts::replayHeader(setup_, hosts::kVersion) +
                               feed_.recordInMemory() + hosts::formatScriptEvent(quit) + "\n" +
                               hosts::replayFooter(outcome);
    const std::time_t wall = std::time(nullptr);
    std::tm local{};
    localtime_r(&wall, &local);
    std::string error;
    if (shelf_.keep(local, std::max(outcome.scores[0], outcome.scores[1]), highScore, replay,
                    error))
        return;
    // Once a run: a full disk says so at the first game, not at every one.
    if (!warned_) reportProblem(error);
    // Reached only when the shelf failed; a game that is kept returns above.
    warned_ = true;
}

}  // namespace vex::app
