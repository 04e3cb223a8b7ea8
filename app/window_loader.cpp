// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/window_module.h"
#include "hosts/common/prefs/version.h"

namespace vex::app {

namespace {

// The module's file name, and where an installed program finds it from its own folder.
constexpr const char* kModuleName = VEX_WINDOW_MODULE_NAME;
constexpr const char* kInstalledFromProgram = VEX_WINDOW_MODULE_FROM_PROGRAM;

const WindowModule* load(std::string& error) {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        error = "cannot find the program's own folder for its window module: " + failed.message();
        return nullptr;
    }
    // Beside the program in the build folder; else where the program is installed with it.
    const std::filesystem::path beside = program.parent_path() / kModuleName;
    const std::filesystem::path installed =
        (program.parent_path() / kInstalledFromProgram / kModuleName).lexically_normal();
    const std::filesystem::path& path = std::filesystem::exists(beside) ? beside : installed;
    // Lazily: of SDL's fifty-odd libraries only the functions called are looked up, as they
    // are first called, not every one before the window can open.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror names the file.
        const char* why = dlerror();
        error = std::string("cannot load the window's module: ") +
                (why != nullptr ? why : path.c_str());
        return nullptr;
    }
    using Entry = const WindowModule* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "vexaronWindowModule"));
    const WindowModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || std::strcmp(module->version, hosts::kVersion) != 0) {
        error = path.string() + " is not the window module of vexaron " + hosts::kVersion;
        return nullptr;
    }
    return module;
}

}  // namespace

const WindowModule* windowModule(std::string& error) {
    static std::string problem;
    static const WindowModule* module = load(problem);
    if (module == nullptr) error = problem;
    return module;
}

}  // namespace vex::app
