// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

// The program keeps what only some runs need (the window, the high-score client) in modules it
// loads the first time a run needs one, so that every other run starts without their libraries.
namespace vex::loader {

// A module the program looks for: its file name, what a user calls it ("the window module"),
// and the one function it exports.
struct ModuleWanted {
    const char* file;
    const char* what;
    const char* entrySymbol;
};

// The module's entry function and where it was found; or no entry, and one line saying why.
struct LoadedModule {
    void* entry = nullptr;
    std::filesystem::path path;
    std::string problem;
};

// Loads the module for a program in `folder` and looks up its entry. The module is looked for
// beside the program (as in the build folder), then where it is installed with the program.
LoadedModule loadModule(const std::filesystem::path& folder, const ModuleWanted& wanted);

// The same for the running program.
LoadedModule loadModule(const ModuleWanted& wanted);

}  // namespace vex::loader
