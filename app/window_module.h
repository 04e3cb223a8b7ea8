// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "hosts/common/prefs/options.h"
#include "hosts/common/prefs/window_settings.h"
#include "hosts/common/session/session.h"
#include "platform/host.h"

// The window (SDL and the few dozen libraries it pulls in) lives in a module of its own, loaded
// only by a run that opens the window or watches a replay: a headless run or --verify starts
// without it. The module resolves the
// game and the shared host code against the program, which exports them.
namespace vex::app {

// The window's part of one run: opened before it, finished after it.
class WindowRun {
  public:
    virtual ~WindowRun() = default;
    // The window, the shelf of kept games and the F1 menu's scores; nullptr and `error` when
    // the window cannot open.
    virtual std::unique_ptr<platform::Host> open(hosts::Session& session,
                                                 const hosts::RunSetup& setup,
                                                 const hosts::Options& options,
                                                 const hosts::WindowSettings& opened,
                                                 std::string& error) = 0;
    virtual bool isOpen() const = 0;
    // What the player changed in the window, written into `closed`.
    virtual void rememberInto(hosts::WindowSettings& closed) const = 0;
    // The score client's work ended and the devices left to the program's exit.
    virtual void finish() = 0;
};

// What the module offers; `version` is the program's it was built with, checked on loading.
struct WindowModule {
    const char* version;
    std::unique_ptr<WindowRun> (*makeWindowRun)();
    int (*watchReplay)(const hosts::Options& options);
};

// The module beside the program (the build folder) or where it is installed, loaded the first
// time it is asked for; nullptr and one line in `error` when it cannot be.
const WindowModule* windowModule(std::string& error);

}  // namespace vex::app

// The module's one entry point, looked up by name.
extern "C" const vex::app::WindowModule* vexaronWindowModule();
