// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/settings/settings.h"
#include "hosts/common/input/input_feed.h"
#include "hosts/common/replays/replay_format.h"
#include "platform/font.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace vex::hosts {

// Seconds since midnight now, local time: the clock of a run a player watches.
int localTimeOfDay();
// Noon: the clock of a run nobody watches, the same every time.
constexpr int kNoonSeconds = 12 * 3600;
// The clock a run starts at: the one asked for, else the script's, else noon for a run nobody
// watches and the time of day for one a player does.
int clockStartOf(std::optional<int> asked, std::optional<int> script, bool watched);

// What a run starts from, for every host.
struct RunSetup {
    // The player's settings file, or (a replay) a record of the run's own, held in memory:
    // then no file is read or written and no score of the run is kept.
    std::string settingsPath;
    std::optional<StartingSettings> ownSettings;
    std::string commandLineText;  // the NUMBER, as typed
    int clockStart = kNoonSeconds;
    bool mousePresent = true;
    bool keepToneLog = false;  // the whole tone log, for --tone-log or the page's test hook
};

// The set-up a replay names, as a run's.
RunSetup replayRunSetup(const ReplaySetup& replay);

// How a run ended.
struct RunEnd {
    enum class How { PlayerQuit, ScriptEnd, HostClosed, Fault };
    How how = How::HostClosed;
    int status = 0;  // the program's own, 1 after a fault or a record not written
    // What went wrong at the end, in order, for the host to tell (stderr, the page's console).
    std::vector<std::string> problems;
};

// One run of the game: the machine, the input feed, and what the run is set up from and ends
// with. A host is made around machine() and feed(), then run() plays the program on it.
class Session {
  public:
    explicit Session(const platform::FontPair& fonts);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    platform::Machine& machine() { return *machine_; }
    InputFeed& feed() { return feed_; }

    // Records the run as a replay of `setup` into `path`; false and `error` when it cannot.
    bool startRecording(const std::string& path, const RunSetup& setup, std::string& error);

    // Runs the program on `host` until it ends, then ends the run: the high score is saved
    // unless the player quit (the front-end screens' Esc comes after a game's end saved it),
    // the settings closed, and the record finished with the outcome.
    RunEnd run(platform::Host& host, const RunSetup& setup);

    // The run's outcome as a replay's footer holds it, when run() has ended.
    const ReplayOutcome& outcome() const { return outcome_; }
    // The hardware the run played on at its end (the title screen's menu may change it).
    const StartingSettings& played() const { return played_; }
    // The outcome as it stands at `now`, a sync of the run (a game that has just ended).
    ReplayOutcome outcomeNow(const platform::HostPort& machine, platform::GameTime now);
    // The set-up a replay of `setup` names (the settings as the run will read them).
    ReplaySetup replaySetup(const RunSetup& setup) const;

  private:
    class Tally;

    void startRun(platform::Host& host, const RunSetup& setup);
    void endRun(RunEnd& end, bool endedByPlayer);

    std::string fontDigest_;
    std::unique_ptr<platform::Machine> machine_;
    InputFeed feed_;
    std::unique_ptr<Tally> tally_;
    ReplayOutcome outcome_;
    StartingSettings played_;
};

// The exit status once the run's own status and its outputs are known: a signal that ended
// the run still shows, after the high score was saved.
int finalStatus(int status);

}  // namespace vex::hosts
