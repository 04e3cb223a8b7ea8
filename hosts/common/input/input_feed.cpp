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

// The reader is taken from the member after the move, not from the argument, which is spent by
// then.
void InputFeed::setScript(InputScript script) {
    script_ = std::move(script);
    reader_ = script_.reader();
}

bool InputFeed::startRecording(const std::string& path, const std::string& header,
                               std::string& error) {
    std::string problem;
    if (!recordFile_.open(path, OutputNamedBy::CommandLine, problem)) {
        error = path + ": cannot write the input record: " + problem;
        return false;
    }
    // Kept for the message finish gives if the record fails at the end.
    recordPath_ = path;
    recordFile_.write(header);
    // A full disk or /dev/full shows at once.
    if (recordFile_.failed()) {
        // The reason for the failed write comes from closing, as write itself reports none here.
        recordFile_.close(problem);
        error = path + ": cannot write the input record: " + problem;
        return false;
    }
    return true;
}

// Written line by line, so that a run that dies still leaves what it had.
void InputFeed::record(const ScriptEvent& event) {
    // Without a file or a memory record the event is not even formatted.
    if (!recordFile_.isOpen() && !keepInMemory_) return;
    const std::string line = formatScriptEvent(event) + '\n';
    if (recordFile_.isOpen()) recordFile_.write(line);
    if (keepInMemory_) memoryRecord_ += line;
}

void InputFeed::setPosition(const Position& position) {
    reader_ = position.at ? *position.at : script_.reader();
}

// The order matters: a stop request comes before any input, then the script events due, then the
// one-time call, and the end of a timed run last, so that events due at that very time are still
// delivered.
void InputFeed::service(platform::HostPort& machine, GameTime now) {
    if (stopRequested()) throw ProgramExit{ProgramExit::Reason::HostClosed, 0};
    // An exhausted script counts as due at now + 1, which ends the loop; an event due exactly at
    // now is still delivered.
    for (ScriptEvent event; reader_.nextTime().value_or(now + 1) <= now && reader_.next(event);) {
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
                // A failed output is reported and remembered, but the run goes on, so that the
                // inputs after it still arrive.
                if (!writeScreenshot(event.file, machine, OutputNamedBy::Script, error, event.crt))
                    outputFailed(error);
                break;
            case ScriptEvent::Kind::Dump:
                if (!writeTextFile(event.file, screenDump(machine), "dump", OutputNamedBy::Script,
                                   error))
                    outputFailed(error);
                break;
            case ScriptEvent::Kind::Quit:
                // This leaves service at once: later events due by now and the one-time call are
                // not reached.
                throw ProgramExit{ProgramExit::Reason::ScriptQuit, 0};
        }
    }
    if (atNextService_) {
        // Moved out and cleared before it runs, so that the call may itself ask for another at the
        // next service without having it wiped.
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

// INT64_MAX stands for nothing due, and the end of a timed run caps whatever the script gives.
GameTime InputFeed::nextEventTime() const {
    GameTime next = INT64_MAX;
    if (auto due = reader_.nextTime()) next = *due;
    if (runFor_) next = std::min(next, *runFor_);
    return next;
}

// As with the mouse below, the record is written before the machine gets the event, so its time is
// worked out from the machine's state before the event acts on it.
void InputFeed::deliverKey(platform::HostPort& machine, GameTime now, platform::KeyEvent key) {
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::Key;
    event.key = key;
    recordDelivered(machine, now, event);
    machine.keyEvent(key);
}

void InputFeed::deliverMouseMove(platform::HostPort& machine, GameTime now, int dx, int dy) {
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::MouseMove;
    event.dx = dx;
    event.dy = dy;
    recordDelivered(machine, now, event);
    machine.mouseMove(dx, dy);
}

void InputFeed::deliverMouseButton(platform::HostPort& machine, GameTime now,
                                   platform::MouseButton button, bool down) {
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::MouseButton;
    event.button = button;
    event.down = down;
    recordDelivered(machine, now, event);
    machine.mouseButton(button, down);
}

// Of all the times a replay delivers at this same sync, the roundest: a record's times are
// short and pack small.
void InputFeed::recordDelivered(const platform::HostPort& machine, GameTime now,
                                ScriptEvent& event) {
    // The min keeps the range from running backwards should the window start after now. If the
    // machine's clock is not at now, the exact time is recorded instead of a rounded one.
    event.time =
        machine.now() == now ? roundestTime(std::min(machine.syncWindowStart(), now), now) : now;
    record(event);
}

// With no file open this does nothing, so a record kept only in memory gets no quit line. With
// both, the memory record gets the quit line but not the footer.
bool InputFeed::finish(GameTime now, const std::string& footer, std::string& error) {
    if (!recordFile_.isOpen()) return true;
    ScriptEvent event;
    event.time = now;
    event.kind = ScriptEvent::Kind::Quit;
    record(event);
    recordFile_.write(footer);
    std::string problem;
    // Closing is what tells whether the whole record was written, so its result decides.
    if (recordFile_.close(problem)) return true;
    error = recordPath_ + ": cannot write the input record: " + problem;
    return false;
}

}  // namespace vex::hosts
