// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/game_time.h"

namespace vex::platform {

class HostPort;

// What the machine needs from whatever runs it: a window with a real clock, or a headless
// harness with scripted input. The machine calls the host at operation boundaries with its
// host-facing face, through which the host reads the screen and feeds input back.
class Host {
  public:
    virtual ~Host() = default;

    // Called at the first operation boundary at or after each sync quantum of game time
    // (one millisecond, Machine::kSyncQuantum), and whenever the machine idles. The host delivers
    // the input that is due by `now`, paces (the window host sleeps until wall time catches up),
    // presents frames. It may throw ProgramExit to end the run (window closed, --run-for reached).
    virtual void sync(HostPort& machine, GameTime now) = 0;

    // Earliest game time after `now` at which the host may have something new to deliver.
    // The machine never skips idle time past it. A host driven by the wall clock returns
    // the next whole sync quantum.
    virtual GameTime nextInputTime(GameTime now) = 0;

    // Called once, after HostPort::callAtWholePicture(), at the next operation boundary where
    // the picture is whole (see HostPort::pictureWhole()): a frame held back there shows then.
    // Only the screen may be read here; input waits for sync.
    virtual void pictureWhole(HostPort& /*machine*/, GameTime /*now*/) {}
};

// Thrown to end the program from anywhere (Esc on the front-end screens, window closed,
// signal, end of a timed run). runProgram's caller catches it.
struct ProgramExit {
    enum class Reason { PlayerQuit, HostClosed, RunTimeReached, ScriptQuit };
    Reason reason;
    int exitStatus = 0;
};

}  // namespace vex::platform
