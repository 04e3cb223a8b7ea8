/*
 * Plays a script's events into the machine as game time reaches them and can write what it
 * delivers to a record in the script's own format. Each key and mouse event goes through a deliver
 * function, which updates the list of held inputs, records the event and then passes it to the
 * machine. service does this for the due events and ends the run by throwing ProgramExit, while
 * nextEventTime gives the time of the next scripted event or run limit. releaseAll and finish
 * close a run, and releases reach the record only if they come before finish.
 */
#include "hosts/common/input_feed.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hosts/common/decimal_time.h"
#include "hosts/common/run_outputs.h"
#include "hosts/common/stop_signal.h"
#include "report/report.h"

namespace vex::hosts {

using platform::GameTime;
using platform::ProgramExit;

void InputFeed::setScript(InputScript script) {
    events_ = std::move(script.events);
    nextEvent_ = 0;
}

bool InputFeed::startRecording(const std::string& path, int clockStart, std::string& error) {
    // Truncates an existing file. Binary mode keeps the line ends as plain '\n' on every platform.
    recordFile_.open(path, std::ios::binary | std::ios::trunc);
    if (!recordFile_) {
        error = path + ": cannot write the input record: " + std::strerror(errno);
        return false;
    }
    recording_ = true;
    // The script parser skips the first line as a comment and takes the starting clock from the
    // second.
    recordFile_ << "# vexaron input record\nclock " << formatClock(clockStart) << "\n";
    recordFile_.flush();
    return true;
}

void InputFeed::record(const ScriptEvent& event) {
    if (!recording_) return;
    recordFile_ << formatScriptEvent(event) << '\n';
    // Flushed after each event, so the lines so far are handed over even if the program ends
    // without finish.
    recordFile_.flush();
}

void InputFeed::service(platform::HostPort& machine, GameTime now) {
    if (stopRequested()) throw ProgramExit{ProgramExit::Reason::HostClosed, 0};
    // Needs events_ in time order, as parseInputScript leaves them: the loop stops at the first
    // event still to come. One call delivers all that are due, recorded at `now` and not at their
    // scripted time.
    while (nextEvent_ < events_.size() && events_[nextEvent_].time <= now) {
        // The index moves on before the event acts, so one that throws is not played again by a
        // later call.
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
                // A failed screenshot or dump is reported and the script goes on.
                if (!writeScreenshot(event.file, machine, error)) reportProblem(error);
                break;
            case ScriptEvent::Kind::Dump:
                if (!writeTextFile(event.file, screenDump(machine), "dump", error))
                    reportProblem(error);
                break;
            case ScriptEvent::Kind::Quit:
                throw ProgramExit{ProgramExit::Reason::ScriptQuit, 0};
        }
    }
    // Tested after the loop, so events set for the very moment the run time ends are still
    // delivered.
    if (runFor_ && now >= *runFor_) throw ProgramExit{ProgramExit::Reason::RunTimeReached, 0};
}

GameTime InputFeed::nextEventTime() const {
    // The result when no event is left and no run time is set.
    GameTime next = INT64_MAX;
    if (nextEvent_ < events_.size()) next = events_[nextEvent_].time;
    if (runFor_) next = std::min(next, *runFor_);
    return next;
}

void InputFeed::deliverKey(platform::HostPort& machine, GameTime now, platform::KeyEvent key) {
    // A key is known by scan code and prefix alone, as the character of its release may differ
    // from that of its press.
    auto same = [&](const platform::KeyEvent& held) {
        return held.scanCode == key.scanCode && held.extended == key.extended;
    };
    auto held = std::find_if(heldKeys_.begin(), heldKeys_.end(), same);
    // A repeated press is not listed twice, so one release clears it, yet the repeat is still
    // recorded and delivered below.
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
    // Last pressed goes first. deliverKey erases the entry, which is what ends the loop, so the
    // key is copied out beforehand.
    while (!heldKeys_.empty()) {
        platform::KeyEvent key = heldKeys_.back();
        key.pressed = false;
        deliverKey(machine, now, key);
    }
    while (!heldButtons_.empty()) deliverMouseButton(machine, now, heldButtons_.back(), false);
    machine.releaseAllInput();
}

void InputFeed::finish(GameTime now) {
    // With recording_ cleared below, a second call writes nothing.
    if (!recording_) return;
    ScriptEvent event;
    event.time = now;
    event.kind = ScriptEvent::Kind::Quit;
    record(event);
    recording_ = false;
    recordFile_.close();
}

}  // namespace vex::hosts
