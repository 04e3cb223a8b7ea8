// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sdl_environment.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace vex::hosts {

namespace {

bool executableOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    // Where D-Bus looks first, whatever PATH says.
    std::string dirs = std::string("/usr/bin:") + (path != nullptr ? path : "");
    std::string_view rest = dirs;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        const std::string file = std::string(dir) + "/" + name;
        if (::access(file.c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The session bus D-Bus would find, or start through dbus-launch.
bool sessionBusReachable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' &&
        ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0)
        return true;
    return executableOnPath("dbus-launch");
}

}  // namespace

void prepareEnvironmentForSdl() {
    // The game reads keys, never composed text: an empty compose table spares X's input
    // method reading the locale's own, half a megabyte, as the window opens.
    ::setenv("XCOMPOSEFILE", "/dev/null", 1);
    // With no session bus to be had, D-Bus would still fork to try every dbus-launch on PATH
    // before SDL gives up on it; an address that refuses at once ends that the same way.
    if (!sessionBusReachable()) ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 0);
}

}  // namespace vex::hosts
