// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/input_feed.h"

#include <algorithm>

#include "hosts/common/files/decimal_time.h"
#include "hosts/common/files/run_outputs.h"
#include "hosts/common/pacing/stop_signal.h"
#include "report/report.h"

namespace vex::hosts {

using platform::GameTime;
using platform::ProgramExit;

void InputFeed::setScript(InputScript script) {
    events_ = std::move(script.events);
    nextEvent_ = 0;
}

bool InputFeed::startRecording(const std::string& path, int clockStart, std::string& error) {
    std::string problem;
    if (!recordFile_.open(path, OutputNamedBy::CommandLine, problem)) {
        error = path + ": cannot write the input record: " + problem;
        return false;
    }
    recordPath_ = path;
    recordFile_.write("# vexaron input record\nclock " + formatClock(clockStart) + "\n");
    // A full disk or /dev/full shows at once.
    if (recordFile_.failed()) {
        recordFile_.close(problem);
        error = path + ": cannot write the input record: " + problem;
        return false;
    }
    return true;
}

// Written line by line, so that a run that dies still leaves what it had.
void InputFeed::record(const ScriptEvent& event) {
    if (!recordFile_.isOpen() && !keepInMemory_) return;
    const std::string line = formatScriptEvent(event) + '\n';
    if (recordFile_.isOpen()) recordFile_.write(line);
    if (keepInMemory_) memoryRecord_ += line;
}

void InputFeed::setPosition(const Position& position) {
    nextEvent_ = std::min(position.nextEvent, events_.size());
    heldKeys_ = position.heldKeys;
    heldButtons_ = position.heldButtons;
}

void InputFeed::service(platform::HostPort& machine, GameTime now) {
    if (stopRequested()) throw ProgramExit{ProgramExit::Reason::HostClosed, 0};
    while (nextEvent_ < events_.size() && events_[nextEvent_].time <= now) {
        const ScriptEvent event = events_[nextEvent_++];
        std::string error;
        switch (event.kind) {
            case ScriptEvent::Kind::Key:
                deliverKey(machine, now, event.key);
                break;
            case ScriptEvent::Kind::MouseMove:
                deliverMouseMove(machine, now, event.dx, event.dy);
                break;
            case ScriptEvent::Kind::MouseButton:
                deliverMouseButton(machine, now, event.button, event.down);
                break;
            case ScriptEvent::Kind::Screenshot:
                if (!writeScreenshot(event.file, machine, OutputNamedBy::Script, error, event.crt))
                    outputFailed(error);
                break;
            case ScriptEvent::Kind::Dump:
                if (!writeTextFile(event.file, screenDump(machine), "dump", OutputNamedBy::Script,
                                   error))
                    outputFailed(error);
                break;
            case ScriptEvent::Kind::Quit:
                throw ProgramExit{ProgramExit::Reason::ScriptQuit, 0};
        }
    }
    if (atNextService_) {
        const auto call = std::move(atNextService_);
        atNextService_ = nullptr;
        call(machine, now);
    }
    if (runFor_ && now >= *runFor_) throw ProgramExit{ProgramExit::Reason::RunTimeReached, 0};
}

void InputFeed::outputFailed(const std::string& error) {
    reportProblem(error);
    outputFailed_ = true;
}

GameTime InputFeed::nextEventTime() const {
    GameTime next = INT64_MAX;
    if (nextEvent_ < events_.size()) next = events_[nextEvent_].time;
    if (runFor_) next = std::min(next, *runFor_);
    return next;
}

void InputFeed::deliverKey(platform::HostPort& machine, GameTime now, platform::KeyEvent key) {
    auto same = [&](const platform::KeyEvent& held) {
        return held.scanCode == key.scanCode && held.extended == key.extended;
    };
    auto held = std::find_if(heldKeys_.begin(), heldKeys_.end(), same);
    if (key.pressed && held == heldKeys_.end()) heldKeys_.push_back(key);
    if (!key.pressed && held != heldKeys_.end()) heldKeys_.erase(held);
    ScriptEvent event;
    event.time = now;
    event.kind = ScriptEvent::Kind::Key;
    event.key = key;
    record(event);
    machine.keyEvent(key);
}

void InputFeed::deliverMouseMove(platform::HostPort& machine, GameTime now, int dx, int dy) {
    ScriptEvent event;
    event.time = now;
    event.kind = ScriptEvent::Kind::MouseMove;
    event.dx = dx;
    event.dy = dy;
    record(event);
    machine.mouseMove(dx, dy);
}

void InputFeed::deliverMouseButton(platform::HostPort& machine, GameTime now,
                                   platform::MouseButton button, bool down) {
    auto held = std::find(heldButtons_.begin(), heldButtons_.end(), button);
    if (down && held == heldButtons_.end()) heldButtons_.push_back(button);
    if (!down && held != heldButtons_.end()) heldButtons_.erase(held);
    ScriptEvent event;
    event.time = now;
    event.kind = ScriptEvent::Kind::MouseButton;
    event.button = button;
    event.down = down;
    record(event);
    machine.mouseButton(button, down);
}

void InputFeed::releaseAll(platform::HostPort& machine, GameTime now) {
    while (!heldKeys_.empty()) {
        platform::KeyEvent key = heldKeys_.back();
        key.pressed = false;
        deliverKey(machine, now, key);
    }
    while (!heldButtons_.empty()) deliverMouseButton(machine, now, heldButtons_.back(), false);
    machine.releaseAllInput();
}

bool InputFeed::finish(GameTime now, std::string& error) {
    if (!recordFile_.isOpen()) return true;
    ScriptEvent event;
    event.time = now;
    event.kind = ScriptEvent::Kind::Quit;
    record(event);
    std::string problem;
    if (recordFile_.close(problem)) return true;
    error = recordPath_ + ": cannot write the input record: " + problem;
    return false;
}

}  // namespace vex::hosts
