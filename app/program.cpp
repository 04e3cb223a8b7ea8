// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/flow/game_flow.h"
#include "game/settings/settings.h"
#include "game/state/game_state.h"
#include "hosts/common/files/run_outputs.h"
#include "hosts/common/input/input_feed.h"
#include "hosts/common/input/input_script.h"
#include "hosts/common/pacing/stop_signal.h"
#include "hosts/common/prefs/host_prefs.h"
#include "hosts/common/prefs/options.h"
#include "hosts/common/prefs/version.h"
#include "hosts/headless/headless_host.h"
#include "platform/font.h"
#include "platform/machine.h"
#include "report/report.h"
#ifdef VEX_HAVE_SDL
#include "app/watch_program.h"
#include "hosts/common/files/config_paths.h"
#include "hosts/common/replays/game_keeper.h"
#include "hosts/sdl/sdl_host.h"
#endif

namespace vex::app {

namespace {

constexpr int kBadUsage = 2;
constexpr int kFatal = 1;
constexpr int kNoonSeconds = 12 * 3600;

// A settings file named on the command line or in VEXARON_SETTINGS is the user's; only the
// default one lives in a folder of ours.
bool settingsFileNamed(const hosts::Options& options) {
    const char* named = std::getenv("VEXARON_SETTINGS");
    return options.settingsFile.has_value() || (named != nullptr && *named != '\0');
}

// Our config folder, made when it is missing; if that fails, opening the file says why.
void makeParentFolder(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
}

// An output and what names it: an option, or a line of the script.
using NamedOutputs = std::vector<std::pair<std::string, std::string>>;

NamedOutputs commandLineOutputs(const hosts::Options& options) {
    NamedOutputs outputs = {{"--record", options.recordFile},
                            {"--screenshot", options.screenshotFile},
                            {"--dump", options.dumpFile},
                            {"--tone-log", options.toneLogFile}};
    // The window's measuring logs are outputs like any other.
    if (!options.headless) {
        for (const char* variable : {"VEXARON_PACING_LOG", "VEXARON_AUDIO_LOG"}) {
            const char* value = std::getenv(variable);
            outputs.push_back({variable, value != nullptr ? value : ""});
        }
    }
    return outputs;
}

NamedOutputs scriptOutputs(const hosts::InputScript& script, const std::string& scriptPath) {
    NamedOutputs outputs;
    auto read = script.reader();
    for (hosts::ScriptEvent event; read.next(event);) {
        if (event.kind == hosts::ScriptEvent::Kind::Screenshot)
            outputs.push_back({scriptPath + ": screenshot", event.file});
        if (event.kind == hosts::ScriptEvent::Kind::Dump)
            outputs.push_back({scriptPath + ": dump", event.file});
    }
    return outputs;
}

// An output written over the settings file or the script would lose the high score or the
// script; a typing slip, so the run does not start.
bool outputsClearOfInputs(const NamedOutputs& outputs, const hosts::Options& options,
                          const std::string& settingsPath, std::string& error) {
    for (const auto& [namedBy, path] : outputs) {
        if (path.empty()) continue;
        if (!settingsPath.empty() && hosts::sameFile(path, settingsPath)) {
            error = namedBy + " " + path + " would overwrite the settings file";
            return false;
        }
        if (!options.inputFile.empty() && hosts::sameFile(path, options.inputFile)) {
            error = namedBy + " " + path + " would overwrite the input script";
            return false;
        }
    }
    return true;
}

// Two outputs on one file would overwrite each other: `outputs` against `earlier` and, when
// `amongThemselves`, against each other (a script may write one file again and again).
bool outputsApart(const NamedOutputs& outputs, const NamedOutputs& earlier, bool amongThemselves,
                  std::string& error) {
    auto clash = [&](const std::pair<std::string, std::string>& output,
                     const std::pair<std::string, std::string>& other) {
        if (other.second.empty() || !hosts::overwriteEachOther(output.second, other.second))
            return false;
        error = other.first + " " + other.second + " and " + output.first + " " + output.second +
                " would overwrite each other";
        return true;
    };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // A script's lines mostly repeat a name; the first time says it all.
        if (outputs[i].second.empty() ||
            (!amongThemselves && i > 0 && outputs[i].second == outputs[i - 1].second))
            continue;
        for (const auto& other : earlier)
            if (clash(outputs[i], other)) return false;
        for (std::size_t j = 0; amongThemselves && j < i; ++j)
            if (clash(outputs[i], outputs[j])) return false;
    }
    return true;
}

int localTimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// The high score must survive every way the run can end. A player's own Esc comes only from
// the front-end screens, after the game's end has saved it already. False when a save was
// lost, this one or one before it.
bool closeSettings(bool endedByPlayer) {
    bool saved = true;
    try {
        if (!endedByPlayer) saveHighScore();
        saved = !settingsSaveLost();
        closeSettingsFile();
    } catch (const std::exception& e) {
        reportProblem(std::string("cannot save the settings: ") + e.what());
        saved = false;
    }
    return saved;
}

}  // namespace

bool writeEndOfRunFiles(const hosts::Options& options, const platform::Machine& machine) {
    bool ok = true;
    std::string error;
    if (!options.screenshotFile.empty() &&
        !hosts::writeScreenshot(options.screenshotFile, machine, hosts::OutputNamedBy::CommandLine,
                                error)) {
        reportProblem(error);
        ok = false;
    }
    if (!options.dumpFile.empty() &&
        !hosts::writeTextFile(options.dumpFile, hosts::screenDump(machine), "dump",
                              hosts::OutputNamedBy::CommandLine, error)) {
        reportProblem(error);
        ok = false;
    }
    if (!options.toneLogFile.empty() &&
        !hosts::writeTextFile(options.toneLogFile, hosts::toneLogCsv(machine.toneLog()), "tone log",
                              hosts::OutputNamedBy::CommandLine, error)) {
        reportProblem(error);
        ok = false;
    }
    return ok;
}

int runVexaron(const std::vector<std::string>& arguments) {
    // Past a file size limit, or into a pipe nobody reads any more, a write fails and is
    // reported, instead of the signal ending the run before the high score is saved.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    hosts::Options options;
    std::string error;
    switch (hosts::parseCommandLine(arguments, options, error)) {
        case hosts::ParseOutcome::Help:
            std::fputs(hosts::usageText().c_str(), stdout);
            return 0;
        case hosts::ParseOutcome::Version:
            std::printf("vexaron %s\n", hosts::kVersion);
            return 0;
        case hosts::ParseOutcome::Error:
            reportProblem(error);
            return kBadUsage;
        case hosts::ParseOutcome::Run:
            break;
    }

#ifdef VEX_HAVE_SDL
    if (!options.watchFile.empty()) return watchReplay(options);
#endif
    const std::string settingsPath = options.settingsFile.value_or(hosts::defaultSettingsPath());
    if (!outputsClearOfInputs(commandLineOutputs(options), options, settingsPath, error) ||
        !outputsApart(commandLineOutputs(options), {}, true, error)) {
        reportProblem(error);
        return kBadUsage;
    }

    hosts::InputFeed feed;
    std::optional<int> scriptClock;
    if (!options.inputFile.empty()) {
        auto script = hosts::loadInputScript(options.inputFile, error);
        if (!script) {
            reportProblem(error);
            return kBadUsage;
        }
        const NamedOutputs ofScript = scriptOutputs(*script, options.inputFile);
        if (!outputsClearOfInputs(ofScript, options, settingsPath, error) ||
            !outputsApart(ofScript, commandLineOutputs(options), false, error)) {
            reportProblem(error);
            return kBadUsage;
        }
        scriptClock = script->clockStart;
        feed.setScript(std::move(*script));
    }
    feed.setRunFor(options.runFor);

    auto fonts = platform::loadConsoleFonts(options.fontDir, error);
    if (!fonts) {
        reportProblem(error);
        return kFatal;
    }

    int clockStart = options.clockStart.value_or(
        scriptClock.value_or(options.headless ? kNoonSeconds : localTimeOfDay()));
    if (!options.recordFile.empty() &&
        !feed.startRecording(options.recordFile, clockStart, error)) {
        reportProblem(error);
        return kFatal;
    }

    platform::Machine machine(fonts->text8x16, fonts->graphics8x8);
    bindMachine(&machine);
    settingsFilePath = settingsPath;
    if (!settingsFileNamed(options)) makeParentFolder(settingsFilePath);
    commandLineText = options.commandLineText;

    std::unique_ptr<platform::Host> host;
#ifdef VEX_HAVE_SDL
    hosts::SdlHost* window = nullptr;  // the same host, when it is the window
    std::unique_ptr<hosts::GameKeeper> keeper;
#endif
    hosts::LoadedHostPrefs prefs;
    hosts::WindowSettings opened = hosts::withOverrides({}, options.window);
    const std::string prefsPath = options.headless ? "" : hosts::defaultHostPrefsPath();
    if (options.headless) {
        host = std::make_unique<hosts::HeadlessHost>(feed);
    } else {
#ifdef VEX_HAVE_SDL
        if (!prefsPath.empty()) prefs = hosts::loadHostPrefs(prefsPath);
        for (const std::string& warning : prefs.warnings) reportProblem(warning);
        opened = hosts::withOverrides(prefs.prefs.window, options.window);
        commandLineText = hosts::withGameSpeed(options.commandLineText, opened.gameSpeed);
        auto sdlHost = hosts::SdlHost::create(opened, feed, machine, error);
        if (!sdlHost) {
            reportProblem(error);
            bindMachine(nullptr);
            return kFatal;
        }
        // A game the player plays is kept, with the number the game speed made; a scripted
        // one is not the player's.
        const auto shelf = hosts::replaysDirectory();
        if (options.inputFile.empty() && shelf) {
            keeper = std::make_unique<hosts::GameKeeper>(
                feed, hosts::setupOfRun(settingsPath, commandLineText, opened.mouse, clockStart),
                hosts::keepOnShelf(*shelf));
            sdlHost->hearTones(
                [kept = keeper.get()](const platform::ToneRecord& tone) { kept->toneHeard(tone); });
        }
        window = sdlHost.get();
        host = std::move(sdlHost);
#else
        reportProblem("this build has no window; run with --headless");
        bindMachine(nullptr);
        return kFatal;
#endif
    }
    hosts::installStopSignalHandlers();
    // The display gone, the run ends where it stands: the high score and the record first.
    hosts::setSaveBeforeEndingAtOnce([&] {
        closeSettings(false);
        std::string lost;
        if (!feed.finish(machine.now(), lost)) reportProblem(lost);
    });
    machine.attachHost(host.get());
    machine.setClockStart(clockStart);
    machine.setMousePresent(opened.mouse);
    machine.setToneLogKept(!options.toneLogFile.empty());

    int status = 0;
    bool endedByPlayer = false;
    try {
        runProgram();
        // runProgram ends only by ProgramExit; returning is as good as a normal end.
    } catch (const platform::ProgramExit& exit) {
        status = exit.exitStatus;
        endedByPlayer = exit.reason == platform::ProgramExit::Reason::PlayerQuit;
    } catch (const std::exception& e) {
        reportProblem(std::string("fatal error: ") + e.what());
        status = kFatal;
    }
    hosts::setSaveBeforeEndingAtOnce(nullptr);
    if (!closeSettings(endedByPlayer) && status == 0) status = kFatal;
    if (!feed.finish(machine.now(), error)) {
        reportProblem(error);
        if (status == 0) status = kFatal;
    }
    if (feed.scriptOutputFailed() && status == 0) status = kFatal;
    machine.attachHost(nullptr);
#ifdef VEX_HAVE_SDL
    // A scripted run is not the player's: it leaves the preferences alone.
    if (window != nullptr && !prefsPath.empty() && prefs.mayReplace && options.inputFile.empty()) {
        hosts::WindowSettings closed = opened;
        window->rememberInto(closed);
        hosts::HostPrefs remembered = prefs.prefs;
        remembered.window = hosts::withPlayersChanges(prefs.prefs.window, opened, closed);
        if (hosts::serialiseHostPrefs(remembered) != hosts::serialiseHostPrefs(prefs.prefs) &&
            !hosts::saveHostPrefs(prefsPath, remembered, error)) {
            reportProblem(error);
            if (status == 0) status = kFatal;
        }
    }
    if (window != nullptr) hosts::SdlHost::leaveDevicesToExit();
#endif
    host.reset();
    if (!writeEndOfRunFiles(options, machine) && status == 0) status = kFatal;
    bindMachine(nullptr);
    // Saved and ended cleanly, yet the caller should still see that a signal ended the run.
    if (hosts::stopSignal() != 0) status = 128 + hosts::stopSignal();
    return status;
}

}  // namespace vex::app
