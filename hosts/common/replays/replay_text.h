// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/input/input_script.h"
#include "platform/game_time.h"

namespace vex::hosts {

// What a replay's header says the game started from: the settings record, the number on the
// command line, the mouse and the clock.
struct ReplaySetup {
    std::string adapter = "unset";  // cga, ega, vga, unset, or the record's own number
    std::string speed = "unset";    // slow, medium, fast or unset
    int highScore = 0;
    std::string number = "0";  // the command line's words after the options
    bool mouse = true;
    int clockStart = 12 * 3600;
};

// How it ended, from the footer.
struct ReplayOutcome {
    int players = 1;
    std::array<int, 2> scores{};
    platform::GameTime gameTime = 0;
    std::string dumpSha256;
    std::string tonesSha256;
};

// The settings record's bytes 55 to 73 (high score, adapter, speed) for a set-up, and back.
std::string settingsRecordFields(const ReplaySetup& setup);
ReplaySetup setupFromSettingsRecord(std::string_view fields55to73);

// The comment lines before the events (the clock line included) and after them.
std::string replayHeader(const ReplaySetup& setup, std::string_view programVersion);
std::string replayFooter(const ReplayOutcome& outcome);

struct ReplayFields {
    bool isReplay = false;  // the format's first line is there
    ReplaySetup setup;
    std::optional<ReplayOutcome> outcome;
};
// Reads the header and footer comments; a plain input script reads as no replay.
ReplayFields readReplayFields(std::string_view text);

// A replay as a player plays it: its input only (its dump and screenshot lines are not the
// viewer's to have written), up to its end, and how long it is.
struct ReplayToWatch {
    ReplayFields fields;
    InputScript script;
    platform::GameTime length = 0;
};
// Nothing, and `error` ("NAME:LINE: problem"), for a bad line.
std::optional<ReplayToWatch> replayToWatch(std::string_view text, const std::string& name,
                                           std::string& error);

// The settings file a replay's set-up starts from: nothing at all, as on a first run, when it
// names none.
std::string settingsFileFor(const ReplaySetup& setup);

}  // namespace vex::hosts
