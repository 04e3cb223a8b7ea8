// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/session/session.h"

#include <ctime>
#include <exception>

#include "game/flow/game_flow.h"
#include "game/state/game_state.h"
#include "hosts/common/files/run_outputs.h"
#include "hosts/common/pacing/stop_signal.h"
#include "hosts/common/prefs/version.h"
#include "hosts/common/replays/sha256.h"
#include "report/report.h"

namespace vex::hosts {

namespace {

constexpr int kFatal = 1;

std::string fontDigest(const platform::Font& font) {
    const std::string_view glyphs(reinterpret_cast<const char*>(font.glyphs.data()),
                                  font.glyphs.size());
    return sha256Hex(glyphs).substr(0, 16);
}

}  // namespace

int localTimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

int clockStartOf(std::optional<int> asked, std::optional<int> script, bool watched) {
    if (asked) return *asked;
    if (script) return *script;
    return watched ? localTimeOfDay() : kNoonSeconds;
}

RunSetup replayRunSetup(const ReplaySetup& replay) {
    RunSetup setup;
    setup.ownSettings = replay.settings;
    setup.commandLineText = replay.number == "0" ? "" : replay.number;
    setup.clockStart = replay.clock;
    setup.mousePresent = replay.mouse;
    return setup;
}

// Between the machine and the host: looks at the game at every sync for the outcome of the
// run's last real game, and keeps the digest of every tone. Only reads.
class Session::Tally : public platform::Host {
  public:
    explicit Tally(platform::Host& host) : host_(host) { tones_.add(kToneLogHeading); }

    void sync(platform::HostPort& machine, platform::GameTime now) override {
        look(now);
        host_.sync(machine, now);
    }
    platform::GameTime nextInputTime(platform::GameTime now) override {
        return host_.nextInputTime(now);
    }
    // A window shows its frames here, between the game's pieces of work.
    void pictureWhole(platform::HostPort& machine, platform::GameTime now) override {
        host_.pictureWhole(machine, now);
    }

    void tone(const platform::ToneRecord& record) {
        tones_.add(toneLogLine(record));
        ++toneCount_;
    }

    void look(platform::GameTime now) {
        if (gs.demoMode == 1) {
            // A demo game since: the last real game's scores stand.
            inRealGame_ = false;
        } else if (newGame_ == 1 && gs.newGame == 0) {
            // A real game's first turn has started, from nothing.
            inRealGame_ = true;
            players_ = gs.playerCount;
            score1_ = score2_ = 0;
            inGame_ = gs.score;
            waiting_ = gs.waitingPlayer.score;
        }
        newGame_ = gs.newGame;
        if (inRealGame_) {
            // A score grows only in play, where GameState holds the current player's values;
            // a hand-over swaps both scores at once, and the current player may change before
            // it (or, at a game's end, without one), so only a gain says whose score it is.
            if (gs.score != inGame_ && gs.waitingPlayer.score == waiting_)
                (gs.currentPlayer == 2 ? score2_ : score1_) = gs.score;
            inGame_ = gs.score;
            waiting_ = gs.waitingPlayer.score;
        }
        while (now >= nextCheck_) {
            checkpoints_.push_back({nextCheck_, score1_, score2_, toneCount_});
            nextCheck_ += kCheckpointEvery;
        }
    }

    void fillOutcome(ReplayOutcome& outcome) const {
        outcome.players = players_;
        outcome.score1 = score1_;
        outcome.score2 = score2_;
        outcome.checkpoints = checkpoints_;
        outcome.tonesSha256 = tones_.hex();
    }

  private:
    platform::Host& host_;
    Sha256 tones_;
    long toneCount_ = 0;
    bool inRealGame_ = false;
    int newGame_ = 0;
    int inGame_ = 0, waiting_ = 0;
    int players_ = 0, score1_ = 0, score2_ = 0;
    platform::GameTime nextCheck_ = kCheckpointEvery;
    std::vector<ReplayCheckpoint> checkpoints_;
};

Session::Session(const platform::FontPair& fonts)
    : fontDigest_(fontDigest(fonts.graphics8x8)),
      machine_(std::make_unique<platform::Machine>(fonts.text8x16, fonts.graphics8x8)) {}

Session::~Session() = default;

ReplaySetup Session::replaySetup(const RunSetup& setup) const {
    ReplaySetup replay;
    replay.settings =
        setup.ownSettings ? *setup.ownSettings : readStartingSettings(setup.settingsPath);
    replay.number = replayNumber(setup.commandLineText);
    replay.mouse = setup.mousePresent;
    replay.font = fontDigest_;
    replay.clock = setup.clockStart;
    return replay;
}

bool Session::startRecording(const std::string& path, const RunSetup& setup, std::string& error) {
    ReplayHeader header;
    header.program = kVersion;
    header.setup = replaySetup(setup);
    return feed_.startRecording(path, replayHeaderText(header), error);
}

// run() in three parts: only the middle one is on the stack while the game waits for the host
// (in the page that costs code for every call in it).
void Session::startRun(platform::Host& host, const RunSetup& setup) {
    platform::Machine& machine = *machine_;
    gs = GameState{};
    bindMachine(&machine);
    settingsFilePath = setup.ownSettings ? std::string() : setup.settingsPath;
    settingsHeldInMemory = setup.ownSettings;
    commandLineText = setup.commandLineText;
    tally_ = std::make_unique<Tally>(host);
    machine.setToneWatcher([this](const platform::ToneRecord& tone) { tally_->tone(tone); });
    machine.attachHost(tally_.get());
    machine.setClockStart(setup.clockStart);
    machine.setMousePresent(setup.mousePresent);
    machine.setToneLogKept(setup.keepToneLog);

    // The display gone, the run ends where it stands: the high score and the record first.
    setSaveBeforeEndingAtOnce([this, &machine] {
        try {
            saveHighScore();
            closeSettingsFile();
        } catch (const std::exception&) {
        }
        std::string lost;
        if (!feed_.finish(machine.now(), replayFooterText(outcomeNow(machine, machine.now())),
                          lost))
            reportProblem(lost);
    });
}

RunEnd Session::run(platform::Host& host, const RunSetup& setup) {
    startRun(host, setup);
    RunEnd end;
    bool endedByPlayer = false;
    try {
        runProgram();
        // runProgram ends only by ProgramExit; returning is as good as a normal end.
        end.how = RunEnd::How::ScriptEnd;
    } catch (const platform::ProgramExit& exit) {
        end.status = exit.exitStatus;
        endedByPlayer = exit.reason == platform::ProgramExit::Reason::PlayerQuit;
        switch (exit.reason) {
            case platform::ProgramExit::Reason::PlayerQuit:
                end.how = RunEnd::How::PlayerQuit;
                break;
            case platform::ProgramExit::Reason::ScriptQuit:
            case platform::ProgramExit::Reason::RunTimeReached:
                end.how = RunEnd::How::ScriptEnd;
                break;
            case platform::ProgramExit::Reason::HostClosed:
                end.how = RunEnd::How::HostClosed;
                break;
        }
    } catch (const std::exception& e) {
        end.problems.push_back(std::string("fatal error: ") + e.what());
        end.how = RunEnd::How::Fault;
        end.status = kFatal;
    }
    endRun(end, endedByPlayer);
    return end;
}

void Session::endRun(RunEnd& end, bool endedByPlayer) {
    auto problem = [&](const std::string& line) { end.problems.push_back(line); };
    platform::Machine& machine = *machine_;
    setSaveBeforeEndingAtOnce(nullptr);
    // The high score must survive every way the run can end.
    bool saved = true;
    try {
        if (!endedByPlayer) saveHighScore();
        saved = !settingsSaveLost();
        closeSettingsFile();
    } catch (const std::exception& e) {
        problem(std::string("cannot save the settings: ") + e.what());
        saved = false;
    }
    // A save that was lost (each was reported) fails the run.
    if (!saved && end.status == 0) end.status = kFatal;
    settingsHeldInMemory.reset();

    played_ = {gs.highScore, gs.adapterChoice, gs.speedLetter};
    outcome_ = outcomeNow(machine, machine.now());
    std::string error;
    if (!feed_.finish(machine.now(), replayFooterText(outcome_), error)) {
        problem(error);
        if (end.status == 0) end.status = kFatal;
    }
    if (feed_.scriptOutputFailed() && end.status == 0) end.status = kFatal;
    machine.setToneWatcher(nullptr);
    machine.attachHost(nullptr);
    bindMachine(nullptr);
}

ReplayOutcome Session::outcomeNow(const platform::HostPort& machine, platform::GameTime now) {
    ReplayOutcome outcome;
    if (!tally_) return outcome;
    tally_->look(now);
    tally_->fillOutcome(outcome);
    outcome.gameTime = now;
    outcome.dumpSha256 = sha256Hex(screenDump(machine));
    return outcome;
}

int finalStatus(int status) {
    return stopSignal() != 0 ? 128 + stopSignal() : status;
}

}  // namespace vex::hosts
