// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/module_loader.h"

#include <dlfcn.h>

#include <system_error>

namespace vex::loader {

namespace fs = std::filesystem;

namespace {

// The folder of the running program, or empty (and `problem` says why) when it cannot be told.
fs::path programFolder(std::string& problem) {
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    if (failed) {
        problem = "cannot find the program's own folder: " + failed.message();
        return {};
    }
    return program.parent_path();
}

}  // namespace

LoadedModule loadModule(const fs::path& folder, const ModuleWanted& wanted) {
    LoadedModule loaded;
    const std::string named = std::string(wanted.what) + " ";
    const fs::path places[] = {
        folder / wanted.file, (folder / VEX_MODULES_FROM_PROGRAM / wanted.file).lexically_normal()};
    for (const fs::path& place : places) {
        std::error_code failed;
        if (!fs::exists(place, failed)) continue;
        loaded.path = place;
        // Lazily: of the fifty-odd libraries behind a module only the functions called are
        // looked up, as they are first called, not every one before the module is used.
        void* handle = dlopen(place.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr) {
            // dlerror's text names the file and what is wrong with it.
            const char* why = dlerror();
            loaded.problem = named + place.string() + " does not load (" +
                             (why != nullptr ? why : "no reason given") + ")";
            return loaded;
        }
        loaded.entry = dlsym(handle, wanted.entrySymbol);
        if (loaded.entry == nullptr) {
            loaded.problem =
                named + place.string() + " does not load (it has no " + wanted.entrySymbol + ")";
            dlclose(handle);
        }
        return loaded;
    }
    loaded.problem = named + wanted.file + " is missing (looked in " +
                     places[0].parent_path().string() + " and " + places[1].parent_path().string() +
                     ")";
    return loaded;
}

LoadedModule loadModule(const ModuleWanted& wanted) {
    LoadedModule loaded;
    const fs::path folder = programFolder(loaded.problem);
    if (folder.empty()) {
        loaded.problem =
            std::string(wanted.what) + " " + wanted.file + " cannot be found: " + loaded.problem;
        return loaded;
    }
    return loadModule(folder, wanted);
}

}  // namespace vex::loader
