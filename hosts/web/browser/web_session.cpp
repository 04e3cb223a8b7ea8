// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/browser/web_session.h"

#include <emscripten.h>

#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "game/flow/game_flow.h"
#include "game/settings/settings.h"
#include "game/state/game_state.h"
#include "hosts/common/files/run_outputs.h"
#include "hosts/common/input/input_feed.h"
#include "hosts/web/browser/page_input.h"
#include "hosts/web/browser/web_host.h"
#include "hosts/web/browser/web_storage.h"
#include "platform/machine.h"

namespace vex::hosts {

namespace {

constexpr int kNoonSeconds = 12 * 3600;

// 0 the player left, 1 a script's end, 2 the page asked for another run, 3 a fault.
// clang-format off
EM_JS(void, vexRunEnded, (int how, const char* problem),
      { Module.page.runEnded(how, problem ? UTF8ToString(problem) : ""); });
// clang-format on

struct Session {
    InputFeed feed;
    std::unique_ptr<platform::Machine> machine;
    std::unique_ptr<WebHost> host;
};

std::unique_ptr<Session> current;
std::string reply;

int localTimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void runOnce(const platform::FontPair& fonts, bool fast, StoredSettings& settings,
             const std::optional<std::string>& scriptText) {
    auto session = std::make_unique<Session>();
    std::optional<int> scriptClock;
    if (scriptText) {
        std::string error;
        auto script = parseInputScript(*scriptText, "script", error);
        if (!script) {
            vexRunEnded(3, error.c_str());
            return;
        }
        scriptClock = script->clockStart;
        session->feed.setScript(std::move(*script));
    }
    const bool scripted = scriptText.has_value();

    settings.prepare();
    gs = GameState{};
    session->machine = std::make_unique<platform::Machine>(fonts.text8x16, fonts.graphics8x8);
    platform::Machine& machine = *session->machine;
    bindMachine(&machine);
    settingsFilePath = StoredSettings::kPath;
    commandLineText.clear();
    session->host = std::make_unique<WebHost>(session->feed, settings, fast, !scripted);
    machine.attachHost(session->host.get());
    machine.setClockStart(scriptClock.value_or(scripted || fast ? kNoonSeconds : localTimeOfDay()));
    machine.setMousePresent(true);
    machine.setToneLogKept(scripted);
    current = std::move(session);

    int how = 2;
    std::string problem;
    try {
        runProgram();
    } catch (const platform::ProgramExit& exit) {
        if (exit.reason == platform::ProgramExit::Reason::PlayerQuit) how = 0;
        if (exit.reason == platform::ProgramExit::Reason::ScriptQuit ||
            exit.reason == platform::ProgramExit::Reason::RunTimeReached)
            how = 1;
    } catch (const std::exception& e) {
        how = 3;
        problem = std::string("fatal error: ") + e.what();
    }
    // The high score survives every end; the player's own Esc comes after a game's end saved it.
    try {
        if (how != 0) saveHighScore();
        closeSettingsFile();
    } catch (const std::exception& e) {
        problem = std::string("cannot save the settings: ") + e.what();
    }
    std::string recordError;
    current->feed.finish(machine.now(), recordError);
    machine.attachHost(nullptr);
    current->host->finish(machine);
    bindMachine(nullptr);
    vexRunEnded(how, problem.empty() ? nullptr : problem.c_str());
}

}  // namespace

void runSessions(const platform::FontPair& fonts, bool fast) {
    StoredSettings settings;
    PageInput& page = pageInput();
    for (;;) {
        std::optional<std::string> script = std::move(page.script);
        page.script.reset();
        page.restart = false;
        runOnce(fonts, fast, settings, script);
        while (!page.script && !page.restart) {
            emscripten_sleep(50);
            if (current) current->host->idle(*current->machine);
        }
    }
}

const char* sessionDump() {
    reply = current ? screenDump(*current->machine) : std::string();
    return reply.c_str();
}

const char* sessionToneLog() {
    reply = current ? toneLogCsv(current->machine->toneLog()) : std::string();
    return reply.c_str();
}

double sessionGameTime() {
    return current ? platform::gameTimeToSeconds(current->machine->now()) : 0.0;
}

}  // namespace vex::hosts
