// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosts/common/prefs/window_settings.h"
#include "platform/game_time.h"

namespace vex::hosts {

struct Options {
    bool headless = false;
    std::optional<platform::GameTime> runFor;
    std::string inputFile;
    std::string recordFile;
    std::string watchFile;          // a replay to watch in the window
    std::optional<int> clockStart;  // seconds since midnight
    std::optional<std::string> settingsFile;
    std::string screenshotFile;
    std::string dumpFile;
    std::string toneLogFile;
    std::string verifyFile;
    std::string fontDir;
    WindowOverrides window;       // for this run only
    std::string commandLineText;  // the non-option words, joined by blanks
};

enum class ParseOutcome { Run, Help, Version, Error };

// Reads argv[1..]; on Error `error` is the one line to show.
ParseOutcome parseCommandLine(const std::vector<std::string>& arguments, Options& options,
                              std::string& error);

// Both come from the table of options that the parser reads: the --help text (naming the
// files of this user) and the vexaron(6) manual page.
std::string usageText();
std::string manPageText();

// `VEXARON_SETTINGS`, else configDirectory()/vexaron.dat.
std::string defaultSettingsPath();

}  // namespace vex::hosts
