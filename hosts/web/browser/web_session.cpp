// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/browser/web_session.h"

#include <emscripten.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "game/settings/settings.h"
#include "game/state/game_state.h"
#include "hosts/common/files/run_outputs.h"
#include "hosts/common/replays/game_keeper.h"
#include "hosts/common/replays/replay_format.h"
#include "hosts/common/replays/watch_session.h"
#include "hosts/common/session/session.h"
#include "hosts/web/browser/page_input.h"
#include "hosts/web/browser/page_nap.h"
#include "hosts/web/browser/web_host.h"
#include "hosts/web/browser/web_storage.h"

namespace vex::hosts {

namespace {

// 0 the player left, 1 a script's end, 2 the page asked for another run, 3 a fault.
// clang-format off
EM_JS(void, vexRunEnded, (int how, const char* problem),
      { Module.page.runEnded(how, problem ? UTF8ToString(problem) : ""); });
// Each game the player plays, as a replay the page may send to a high-score server.
EM_JS(void, vexGameKept, (const char* replay, int score, int highScore),
      { Module.page.gameKept(UTF8ToString(replay), score, highScore !== 0); });
// clang-format on

struct Current {
    std::unique_ptr<Session> session;
    std::unique_ptr<WebHost> host;
};

std::optional<Current> current;
constexpr double kBetweenRuns_ms = 1000;
std::string reply;

int howItEnded(RunEnd::How how) {
    switch (how) {
        case RunEnd::How::PlayerQuit:
            return 0;
        case RunEnd::How::ScriptEnd:
            return 1;
        case RunEnd::How::HostClosed:
            return 2;
        case RunEnd::How::Fault:
            break;
    }
    return 3;
}

void runOnce(const platform::FontPair& fonts, bool fast, StoredSettings& settings,
             const std::optional<std::string>& scriptText) {
    auto session = std::make_unique<Session>(fonts);
    RunSetup setup;
    std::optional<ReplayText> replay;
    std::optional<int> scriptClock;
    if (scriptText) {
        std::string error;
        auto script = parseInputScript(*scriptText, "script", error);
        if (script) replay = readReplayText(*scriptText, error);
        if (!script || !error.empty()) {
            vexRunEnded(3, error.c_str());
            return;
        }
        scriptClock = script->clockStart;
        session->feed().setScript(std::move(*script));
    }
    const bool scripted = scriptText.has_value();
    // A replay plays in its own set-up and leaves the stored record alone.
    if (replay) {
        setup = replayRunSetup(replay->header.setup);
    } else {
        settings.prepare();
        setup.settingsPath = StoredSettings::kPath;
        // The page's Game speed stands in for the desktop's NUMBER, and the replay says so.
        if (pageInput().busyLoops > 0)
            setup.commandLineText = std::to_string(pageInput().busyLoops);
        setup.clockStart = clockStartOf(std::nullopt, scriptClock, !scripted && !fast);
    }
    setup.keepToneLog = scripted;
    auto host =
        std::make_unique<WebHost>(session->feed(), replay ? nullptr : &settings, fast, !scripted);
    current.reset();
    current = Current{std::move(session), std::move(host)};

    std::optional<GameKeeper> keeper;
    if (!scripted)
        keeper.emplace(*current->session, current->session->replaySetup(setup),
                       [](const KeptGame& game) {
                           vexGameKept(game.replay.c_str(), game.score, game.highScore ? 1 : 0);
                       });
    const RunEnd end = current->session->run(*current->host, setup);
    keeper.reset();
    current->host->finish(current->session->machine());
    const std::string problem = end.problems.empty() ? std::string() : end.problems.back();
    vexRunEnded(howItEnded(end.how), problem.empty() ? nullptr : problem.c_str());
}

// A replay watched as the window watches one: in its own set-up, with a settings file of its
// own (the stored record is neither read nor written), at its own pace, with key frames to
// seek by; the page's controls drive it and none of the player's input reaches it.
//
// Only watchOnce and WatchSession::run are on the stack while the game sleeps: what comes
// before and after is kept out of them, as the page would carry it twice (see
// never_sleeping.txt).
constexpr const char* kReplaySettingsPath = "/tmp/vexaron-replay.dat";

std::unique_ptr<WatchSession> setUpWatching(const platform::FontPair& fonts,
                                            const std::string& text, std::string& error) {
    auto replay = replayToWatch(text, pageInput().watchName, error);
    if (!replay) return nullptr;
    const ReplaySetup& setup = replay->fields.header.setup;
    auto session = std::make_unique<Session>(fonts);
    session->feed().setScript(std::move(replay->script));
    auto host = std::make_unique<WebHost>(session->feed(), nullptr, false, false);
    current.reset();
    current = Current{std::move(session), std::move(host)};
    platform::Machine& machine = current->session->machine();
    gs = GameState{};
    bindMachine(&machine);
    settingsFilePath = kReplaySettingsPath;
    commandLineText = setup.number == "0" ? "" : setup.number;
    machine.attachHost(current->host.get());
    machine.setClockStart(setup.clock);
    machine.setMousePresent(setup.mouse);
    machine.setToneLogKept(false);
    const int players = replay->fields.outcome ? replay->fields.outcome->players : 1;
    auto watching =
        std::make_unique<WatchSession>(machine, current->session->feed(), kReplaySettingsPath,
                                       settingsFileFor(setup), replay->length, players);
    current->host->watch(*watching);
    return watching;
}

void endWatching(std::unique_ptr<WatchSession> watching) {
    watching.reset();
    closeSettingsFile();
    platform::Machine& machine = current->session->machine();
    machine.attachHost(nullptr);
    current->host->finish(machine);
    bindMachine(nullptr);
}

void watchOnce(const platform::FontPair& fonts, const std::string& text) {
    std::string problem;
    auto watching = setUpWatching(fonts, text, problem);
    if (!watching) return vexRunEnded(3, problem.c_str());
    int how = 2;
    try {
        watching->run();
    } catch (const platform::ProgramExit& exit) {
        if (exit.reason == platform::ProgramExit::Reason::PlayerQuit) how = 0;
    } catch (const std::exception& e) {
        how = 3;
        problem = std::string("fatal error: ") + e.what();
    }
    endWatching(std::move(watching));
    vexRunEnded(how, problem.empty() ? nullptr : problem.c_str());
}

}  // namespace

void runSessions(const platform::FontPair& fonts, bool fast) {
    StoredSettings settings;
    PageInput& page = pageInput();
    for (;;) {
        std::optional<std::string> script = std::move(page.script);
        std::optional<std::string> watch = std::move(page.watch);
        page.script.reset();
        page.watch.reset();
        page.restart = false;
        page.viewerKeys.clear();
        page.seekShare.reset();
        if (watch && !script)
            watchOnce(fonts, *watch);
        else
            runOnce(fonts, fast, settings, script);
        // Between runs the game sleeps until the page asks for another.
        while (!page.script && !page.restart && !page.watch) napUnlessWoken(kBetweenRuns_ms);
    }
}

const char* sessionDump() {
    reply = current ? screenDump(current->session->machine()) : std::string();
    return reply.c_str();
}

const char* sessionToneLog() {
    reply = current ? toneLogCsv(current->session->machine().toneLog()) : std::string();
    return reply.c_str();
}

double sessionGameTime() {
    return current ? platform::gameTimeToSeconds(current->session->machine().now()) : 0.0;
}

}  // namespace vex::hosts
