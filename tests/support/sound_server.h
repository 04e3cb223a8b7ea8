// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private PulseAudio server for one test, with a null sink and a socket of its own in a
// scratch folder, so that no test shares one or touches the user's.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/scratch_dir.h"

namespace vex::test {

class SoundServer {
  public:
    SoundServer() {
        if (::access("/usr/bin/pulseaudio", X_OK) != 0) return;
        const std::string socket = (dir_ / "native").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("HOME", dir_.path().c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
            if (!std::freopen("/dev/null", "w", stderr)) std::_Exit(126);
            const std::string protocol =
                "module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
            ::execl("/usr/bin/pulseaudio", "pulseaudio", "-n", "--daemonize=no",
                    "--exit-idle-time=-1", "--disable-shm=yes", "--load=module-null-sink",
                    ("--load=" + protocol).c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        struct stat info {};
        for (int tries = 0; tries < 200 && ::stat(socket.c_str(), &info) != 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (S_ISSOCK(info.st_mode)) address_ = "unix:" + socket;
    }
    ~SoundServer() { stop(SIGTERM); }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Ends the server, as a crash (SIGKILL) would.
    void stop(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // For PULSE_SERVER; empty when no server could be started.
    const std::string& address() const { return address_; }

  private:
    ScratchDir dir_;
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace vex::test
