// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "app/window_module.h"
#include "hosts/common/prefs/version.h"
#include "loader/module_loader.h"

namespace vex::app {

namespace {

// Loads the window module, checks that it matches this program and keeps the result for the rest
// of the run. load() does the work once; windowModule() hands out the kept pointer, or the kept
// problem, so a failed load is not tried again.
const WindowModule* load(std::string& error) {
    const loader::LoadedModule loaded =
        loader::loadModule({"vexaron-window.so", "the window module", "vexaronWindowModule"});
    if (loaded.entry == nullptr) {
        error = loaded.problem;
        return nullptr;
    }
    using Entry = const WindowModule* (*)();
    const WindowModule* module = reinterpret_cast<Entry>(loaded.entry)();
    // The versions must be equal to the letter, because program and module share struct layouts
    // and virtual calls.
    if (module == nullptr || std::strcmp(module->version, hosts::kVersion) != 0) {
        error = loaded.path.string() + " is not the window module of vexaron " + hosts::kVersion;
        return nullptr;
    }
    return module;
}

}  // namespace

const WindowModule* windowModule(std::string& error) {
    // Declared before `module`, whose initializer writes into it.
    static std::string problem;
    static const WindowModule* module = load(problem);
    if (module == nullptr) error = problem;
    return module;
}

}  // namespace vex::app
