// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/watch_program.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/program.h"
#include "game/settings/settings.h"
#include "game/settings/settings_file.h"
#include "game/state/game_state.h"
#include "hosts/common/files/decimal_time.h"
#include "hosts/common/files/host_files.h"
#include "hosts/common/input/input_script.h"
#include "hosts/common/pacing/stop_signal.h"
#include "hosts/common/prefs/host_prefs.h"
#include "hosts/common/replays/replay_format.h"
#include "hosts/common/replays/replay_link.h"
#include "hosts/common/replays/watch_session.h"
#include "hosts/sdl/sdl_host.h"
#include "report/report.h"

namespace vex::app {

namespace {

// Plays one replay in a window, using a temporary settings file in place of the player's.
// watchReplay loads the replay and the fonts, binds a machine for the game code, opens the host
// and lets a WatchSession run the game from the recorded script. Teardown goes the other way
// round: settings file closed, host detached and destroyed, temporary file removed, machine
// unbound. The exit status gathers what went wrong on the way, and a stop signal overrides it.
constexpr int kBadUsage = 2;
constexpr int kFatal = 1;
// 256 << 20 is 268435456 bytes, the limit handed to readRegularFile.
constexpr std::size_t kLargestReplay = std::size_t{256} << 20;

// The replay read whole; nothing, and `error`, when it cannot be.
std::optional<hosts::ReplayToWatch> loadReplay(const std::string& path, std::string& error) {
    std::string text, problem;
    std::optional<std::string> read;
    // A failed read does not end the load: `read` stays unset and replayOrLinked still gets the
    // path to work with.
    if (hosts::readRegularFile(path, kLargestReplay, text, problem) == hosts::ReadOutcome::Read)
        read = std::move(text);
    const auto replay = hosts::replayOrLinked(path, std::move(read), problem);
    if (!replay) {
        error = hosts::shownArgument(path) +
                ": cannot read the replay: " + (problem.empty() ? "no such file" : problem);
        return std::nullopt;
    }
    return hosts::replayToWatch(*replay, hosts::shownArgument(path), error);
}

}  // namespace

int watchReplay(const hosts::Options& options) {
    std::string error;
    auto replay = loadReplay(options.watchFile, error);
    if (!replay) {
        reportProblem(error);
        return kBadUsage;
    }
    auto fonts = platform::loadConsoleFonts(options.fontDir, error);
    if (!fonts) {
        reportProblem(error);
        return kFatal;
    }
    // Refers into *replay, which therefore has to live until the end of the run, even after its
    // script is moved out.
    const hosts::ReplaySetup& setup = replay->fields.header.setup;
    // A settings file of the replay's own; nothing in it, as on a first run, when the replay
    // started from none.
    std::string problem;
    const std::string settingsPath = hosts::makeTemporaryFile("vexaron-replay", "", problem);
    if (settingsPath.empty()) {
        reportProblem("cannot make a settings file for the replay " + problem);
        return kFatal;
    }
    const std::string settingsBytes = hosts::settingsFileFor(setup);

    // The game code reaches the machine through the bound pointer, so it is unbound below before
    // this local goes away.
    platform::Machine machine(fonts->text8x16, fonts->graphics8x8);
    bindMachine(&machine);
    settingsFilePath = settingsPath;
    // Number "0" becomes an empty command line; any other, such as "3", is passed on as it stands.
    commandLineText = setup.number == "0" ? "" : setup.number;

    // The window looks as the player left it; a replay changes none of the preferences.
    hosts::LoadedHostPrefs prefs;
    if (const std::string prefsPath = hosts::defaultHostPrefsPath(); !prefsPath.empty())
        prefs = hosts::loadHostPrefs(prefsPath);
    for (const std::string& warning : prefs.warnings) reportProblem(warning);
    hosts::WindowSettings settings = hosts::withOverrides(prefs.prefs.window, options.window);
    // Set after the overrides, so that neither the preferences nor the command line can turn it
    // back on.
    settings.pauseOnFocusLoss = false;

    hosts::InputFeed feed;
    feed.setScript(std::move(replay->script));
    auto host = hosts::SdlHost::create(settings, feed, machine, error);
    int status = 0;
    // This failure does not return at once: the temporary file must still be removed and the
    // machine unbound.
    if (!host) {
        reportProblem(error);
        status = kFatal;
    } else {
        hosts::installStopSignalHandlers();
        machine.attachHost(host.get());
        machine.setClockStart(setup.clock);
        machine.setMousePresent(setup.mouse);
        machine.setToneLogKept(false);
        // A replay without a recorded outcome counts as a one-player game.
        const int players = replay->fields.outcome ? replay->fields.outcome->players : 1;
        hosts::WatchSession session(machine, feed, settingsPath, settingsBytes, replay->length,
                                    players);
        host->watch(session);
        try {
            // ProgramExit is a normal way for the game to end and brings its own status; other
            // exceptions are reported as fatal. After either, the teardown below still runs.
            session.run();
        } catch (const platform::ProgramExit& exit) {
            status = exit.exitStatus;
        } catch (const std::exception& e) {
            reportProblem(std::string("fatal error: ") + e.what());
            status = kFatal;
        }
        closeSettingsFile();
        // The machine holds a plain pointer to the host, so it is dropped before host.reset()
        // destroys the window.
        machine.attachHost(nullptr);
        std::printf("vexaron: left the replay at %s s\n",
                    hosts::formatSeconds(machine.now()).c_str());
        std::fflush(stdout);
        hosts::SdlHost::leaveDevicesToExit();
        host.reset();
        // A failed write turns only a status of 0 into kFatal; an earlier failure keeps its own.
        if (!writeEndOfRunFiles(options, machine) && status == 0) status = kFatal;
    }
    ::unlink(settingsPath.c_str());
    bindMachine(nullptr);
    // The shell's convention: SIGTERM, number 15, gives 143.
    if (hosts::stopSignal() != 0) status = 128 + hosts::stopSignal();
    return status;
}

}  // namespace vex::app
