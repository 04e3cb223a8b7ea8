// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_check.h"
#include "app/scores_command.h"
#include "hosts/common/files/config_paths.h"
#include "hosts/common/files/host_files.h"
#include "hosts/common/files/run_outputs.h"
#include "hosts/common/input/input_script.h"
#include "hosts/common/pacing/stop_signal.h"
#include "hosts/common/prefs/host_prefs.h"
#include "hosts/common/prefs/options.h"
#include "hosts/common/prefs/version.h"
#include "hosts/common/replays/replay_format.h"
#include "hosts/common/session/session.h"
#include "hosts/headless/headless_host.h"
#include "platform/font.h"
#include "report/report.h"
#ifdef VEX_HAVE_SDL
#include "app/window_module.h"
#endif

namespace vex::app {

namespace {

constexpr int kBadUsage = 2;
constexpr int kFatal = 1;

// A settings file named on the command line or in VEXARON_SETTINGS is the user's; only the
// default one lives in a folder of ours.
bool settingsFileNamed(const hosts::Options& options) {
    const char* named = std::getenv("VEXARON_SETTINGS");
    return options.settingsFile.has_value() || (named != nullptr && *named != '\0');
}

// Our config folder, made when it is missing; if that fails, opening the file says so.
void makeParentFolder(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) hosts::makeOwnFolder(parent.string());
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
        for (const char* variable :
             {"VEXARON_PACING_LOG", "VEXARON_AUDIO_LOG", "VEXARON_SEEK_LOG"}) {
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
        if (!options.watchFile.empty() && hosts::sameFile(path, options.watchFile)) {
            error = namedBy + " " + path + " would overwrite the replay being watched";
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

// The window's part of a run: its preferences in host.conf, the window itself, and what the
// player changed in it, kept at the end.
struct Window {
    hosts::LoadedHostPrefs prefs;
    hosts::WindowSettings opened;
    std::string prefsPath;

    // host.conf is the window's, and the player's: a replay reads none of it.
    void loadPrefs(const hosts::Options& options, bool readPrefs) {
        prefsPath = readPrefs && kHasWindow ? hosts::defaultHostPrefsPath() : "";
        if (!prefsPath.empty()) prefs = hosts::loadHostPrefs(prefsPath);
        for (const std::string& warning : prefs.warnings) reportProblem(warning);
        opened = hosts::withOverrides(prefs.prefs.window, options.window);
    }

#ifdef VEX_HAVE_SDL
    static constexpr bool kHasWindow = true;
    std::unique_ptr<WindowRun> run;

    std::unique_ptr<platform::Host> open(hosts::Session& session, const hosts::RunSetup& setup,
                                         const hosts::Options& options, std::string& error) {
        const WindowModule* module = windowModule(error);
        if (module == nullptr) return nullptr;
        run = module->makeWindowRun();
        return run->open(session, setup, options, opened, error);
    }

    // A scripted run is not the player's: it leaves the preferences alone. False when what the
    // player changed could not be kept.
    bool close(const hosts::Options& options) {
        if (!run || !run->isOpen()) return true;
        bool kept = true;
        if (!prefsPath.empty() && prefs.mayReplace && options.inputFile.empty()) {
            hosts::WindowSettings closed = opened;
            run->rememberInto(closed);
            hosts::HostPrefs remembered = prefs.prefs;
            remembered.window = hosts::withPlayersChanges(prefs.prefs.window, opened, closed);
            std::string error;
            if (hosts::serialiseHostPrefs(remembered) != hosts::serialiseHostPrefs(prefs.prefs) &&
                !hosts::saveHostPrefs(prefsPath, remembered, error)) {
                reportProblem(error);
                kept = false;
            }
        }
        run->finish();
        return kept;
    }
#else
    static constexpr bool kHasWindow = false;
    std::unique_ptr<platform::Host> open(hosts::Session&, const hosts::RunSetup&,
                                         const hosts::Options&, std::string& error) {
        error = "this build has no window; run with --headless";
        return nullptr;
    }
    bool close(const hosts::Options&) {
        return true;
    }
#endif
};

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
    if (!options.verifyFile.empty()) return verifyReplay(options);
    if (!options.submitFile.empty() || options.showScores) return runScoresCommand(options);
    if (!options.watchFile.empty()) {
        // A replay watched plays in a settings file of its own: the player's is not in reach.
        if (!outputsClearOfInputs(commandLineOutputs(options), options, "", error) ||
            !outputsApart(commandLineOutputs(options), {}, true, error)) {
            reportProblem(error);
            return kBadUsage;
        }
#ifdef VEX_HAVE_SDL
        const WindowModule* module = windowModule(error);
        if (module == nullptr) {
            reportProblem(error);
            return kFatal;
        }
        return module->watchReplay(options);
#else
        reportProblem("--watch plays in the window, and this build has none");
        return kBadUsage;
#endif
    }

    const std::string settingsPath = options.settingsFile.value_or(hosts::defaultSettingsPath());
    if (!outputsClearOfInputs(commandLineOutputs(options), options, settingsPath, error) ||
        !outputsApart(commandLineOutputs(options), {}, true, error)) {
        reportProblem(error);
        return kBadUsage;
    }

    std::optional<hosts::InputScript> script;
    std::optional<hosts::ReplayText> replay;
    if (!options.inputFile.empty()) {
        auto text = hosts::readScriptText(options.inputFile, error);
        if (text) replay = hosts::readReplayText(*text, error);
        // The text is the script's from here: a long one is held once.
        if (text && error.empty())
            script = hosts::parseInputScript(std::move(*text), options.inputFile, error);
        if (!script || !error.empty()) {
            reportProblem(error.find(options.inputFile) == 0 ? error
                                                             : options.inputFile + ": " + error);
            return kBadUsage;
        }
        const NamedOutputs ofScript = scriptOutputs(*script, options.inputFile);
        if (!outputsClearOfInputs(ofScript, options, settingsPath, error) ||
            !outputsApart(ofScript, commandLineOutputs(options), false, error)) {
            reportProblem(error);
            return kBadUsage;
        }
    }

    auto fonts = platform::loadConsoleFonts(options.fontDir, error);
    if (!fonts) {
        reportProblem(error);
        return kFatal;
    }

    Window window;
    window.loadPrefs(options, !options.headless && !replay);
    // A replay plays in its own set-up, never the player's.
    hosts::RunSetup setup;
    if (replay) {
        setup = hosts::replayRunSetup(replay->header.setup);
        if (options.clockStart || options.settingsFile || !options.commandLineText.empty())
            reportProblem(options.inputFile +
                          " is a replay and plays in its own set-up: the NUMBER, --clock and "
                          "--settings of the command line do not apply to it");
    } else {
        setup.settingsPath = settingsPath;
        // The window's Game speed preference, unless the command line gives the NUMBER.
        setup.commandLineText = options.headless ? options.commandLineText
                                                 : hosts::withGameSpeed(options.commandLineText,
                                                                        window.opened.gameSpeed);
        setup.clockStart = hosts::clockStartOf(
            options.clockStart, script ? script->clockStart : std::nullopt, !options.headless);
        setup.mousePresent = window.opened.mouse;
        if (!settingsFileNamed(options)) makeParentFolder(settingsPath);
    }
    setup.keepToneLog = !options.toneLogFile.empty();

    hosts::Session session(*fonts);
    if (script) session.feed().setScript(std::move(*script));
    session.feed().setRunFor(options.runFor);
    if (!options.recordFile.empty() && !session.startRecording(options.recordFile, setup, error)) {
        reportProblem(error);
        return kFatal;
    }

    std::unique_ptr<platform::Host> host;
    if (options.headless) {
        host = std::make_unique<hosts::HeadlessHost>(session.feed());
    } else {
        host = window.open(session, setup, options, error);
        if (!host) {
            reportProblem(error);
            return kFatal;
        }
    }
    hosts::installStopSignalHandlers();
    const hosts::RunEnd end = session.run(*host, setup);
    for (const std::string& problem : end.problems) reportProblem(problem);
    int status = end.status;
    if (!window.close(options) && status == 0) status = kFatal;
    host.reset();
    if (!writeEndOfRunFiles(options, session.machine()) && status == 0) status = kFatal;
    return hosts::finalStatus(status);
}

}  // namespace vex::app
