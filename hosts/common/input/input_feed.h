// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/files/host_files.h"
#include "hosts/common/input/input_script.h"
#include "platform/host_port.h"

namespace vex::hosts {

// Everything that reaches the game from outside, for both hosts: the scripted events, the
// live events of a window, the recording of all of them, the stop signal and the end of a
// timed run. Events are delivered only from the host's sync, so a recording replays exactly.
class InputFeed {
  public:
    InputFeed() = default;
    InputFeed(const InputFeed&) = delete;
    InputFeed& operator=(const InputFeed&) = delete;

    void setScript(InputScript script);
    void setRunFor(std::optional<platform::GameTime> runFor) { runFor_ = runFor; }
    // Opens the record file and writes `header` (ending with its clock line); false and
    // `error` when it cannot.
    bool startRecording(const std::string& path, const std::string& header, std::string& error);
    bool recording() const { return recordFile_.isOpen(); }

    // Keeps the record in memory too (the text --record writes, from the first event on).
    void keepRecordInMemory() { keepInMemory_ = true; }
    const std::string& recordInMemory() const { return memoryRecord_; }
    // Called once, at the end of the next service: with every input due by then delivered.
    void atNextService(std::function<void(platform::HostPort&, platform::GameTime)> call) {
        atNextService_ = std::move(call);
    }

    // How far the script has been delivered, to come back to; none is its start.
    struct Position {
        std::optional<InputScript::Reader> at;
    };
    Position position() const { return {reader_}; }
    void setPosition(const Position& position);

    // Delivers the script events due by `now`; throws ProgramExit when the run ends here.
    void service(platform::HostPort& machine, platform::GameTime now);
    // When the next script event or the end of the run is due (or a far time if neither).
    platform::GameTime nextEventTime() const;
    // For a host with live input, when the machine should look for input next (after `now`):
    // the next script event if sooner, else the next whole millisecond or `notBefore` if later,
    // so that while the game waits inside an operation what is pressed reaches it at a round
    // time, as it is recorded.
    platform::GameTime nextLiveInputTime(platform::GameTime now,
                                         platform::GameTime notBefore = 0) const {
        const platform::GameTime wholeMilli =
            (now / platform::kNanosPerMilli + 1) * platform::kNanosPerMilli;
        const platform::GameTime next = std::min(std::max(wholeMilli, notBefore), nextEventTime());
        return next <= now ? now + 1 : next;
    }

    void deliverKey(platform::HostPort& machine, platform::GameTime now, platform::KeyEvent key);
    void deliverMouseMove(platform::HostPort& machine, platform::GameTime now, int dx, int dy);
    void deliverMouseButton(platform::HostPort& machine, platform::GameTime now,
                            platform::MouseButton button, bool down);

    // The run ended at `now`: the record ends there too, with `footer`. False and `error`
    // when any of the record could not be written.
    bool finish(platform::GameTime now, const std::string& footer, std::string& error);
    // A script's dump or screenshot line could not be written (each was reported).
    bool scriptOutputFailed() const { return outputFailed_; }

  private:
    void record(const ScriptEvent& event);
    // `event` delivered to `machine` at `now`, recorded at the time a replay needs.
    void recordDelivered(const platform::HostPort& machine, platform::GameTime now,
                         ScriptEvent& event);
    void outputFailed(const std::string& error);

    InputScript script_;
    // Reading ahead to tell the next event's time changes nothing that comes.
    mutable InputScript::Reader reader_;
    std::optional<platform::GameTime> runFor_;
    OutputFile recordFile_;
    std::string recordPath_;
    bool outputFailed_ = false;
    bool keepInMemory_ = false;
    std::string memoryRecord_;
    std::function<void(platform::HostPort&, platform::GameTime)> atNextService_;
};

}  // namespace vex::hosts
