// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/settings/settings.h"
#include "hosts/common/input/input_script.h"
#include "platform/game_time.h"

namespace vex::hosts {

// A replay is an input script whose set-up and outcome ride in comment lines, so that any
// reader of scripts still plays it: the header, the clock line and the events, then the
// footer with the outcome.
constexpr int kReplayFormat = 1;
// Checkpoints of the outcome so far, kept in the footer: where two runs parted.
constexpr platform::GameTime kCheckpointEvery = 10 * platform::kNanosPerSecond;
// Longer than anyone plays in one sitting: a replay claiming more is not played at all.
constexpr platform::GameTime kLongestReplay = 12 * 3600 * platform::kNanosPerSecond;

// Everything besides the input that steers the game's course.
struct ReplaySetup {
    StartingSettings settings;  // the settings record as the run read it
    std::string number = "0";   // the command line's NUMBER as the game reads it; "0" none
    bool mouse = true;          // a mouse driver present
    std::string font;           // the first 16 hex digits of the 8x8 font's SHA-256, or none
    int clock = 0;              // the clock's start, seconds since midnight

    bool operator==(const ReplaySetup&) const = default;
};

struct ReplayCheckpoint {
    platform::GameTime at = 0;
    int score1 = 0, score2 = 0;
    std::int64_t tones = 0;  // tones requested by then

    bool operator==(const ReplayCheckpoint&) const = default;
};

struct ReplayOutcome {
    int players = 0;  // of the run's last real game; 0 when it had none
    int score1 = 0, score2 = 0;
    platform::GameTime gameTime = 0;
    std::string dumpSha256, tonesSha256;
    std::vector<ReplayCheckpoint> checkpoints;
};

struct ReplayHeader {
    int format = kReplayFormat;
    std::string program;
    ReplaySetup setup;
};

// The lines before the first event (the clock line last), and the lines after the last.
std::string replayHeaderText(const ReplayHeader& header);
std::string replayFooterText(const ReplayOutcome& outcome);

// What a script's text says about itself. A plain script (no replay header) gives nothing
// and no error; a damaged header or footer gives nothing and one line in `error`.
struct ReplayText {
    ReplayHeader header;
    std::optional<ReplayOutcome> outcome;  // no footer: a replay cut short
};
std::optional<ReplayText> readReplayText(std::string_view text, std::string& error);

// A replay as a player plays it: its input only (its dump and screenshot lines are not the
// viewer's to have written), up to its end, and how long it is. A plain script plays as one
// from a first run's set-up.
struct ReplayToWatch {
    ReplayText fields;
    InputScript script;
    platform::GameTime length = 0;
};
// Nothing, and `error` (one line naming `name`), for a bad line.
std::optional<ReplayToWatch> replayToWatch(std::string_view text, const std::string& name,
                                           std::string& error);

// The settings file a replay's set-up starts from, header first.
std::string settingsFileFor(const ReplaySetup& setup);

// The command line's words as the game reads its NUMBER, in the fewest characters.
std::string replayNumber(const std::string& commandLineText);

// The adapter and speed by name, as the header and --verify name them.
std::string adapterName(int adapterChoice);
std::string speedName(const std::string& speedLetter);

// Seconds with all nine decimals: the footer's game time.
std::string formatSeconds9(platform::GameTime time);

// True when this program plays replays made by `program` to the same end.
bool playsLike(const std::string& program);

}  // namespace vex::hosts
