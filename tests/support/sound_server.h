// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private PulseAudio server for one test, with a null sink and a socket of its own in a
// scratch folder, so that no test shares one or touches the user's.
#include <fcntl.h>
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
            // The game's own sample format, so that the sink's monitor hears its samples as
            // they were written.
            ::execl("/usr/bin/pulseaudio", "pulseaudio", "-n", "--daemonize=no",
                    "--exit-idle-time=-1", "--disable-shm=yes",
                    "--load=module-null-sink sink_name=test rate=48000 channels=1 "
                    "format=float32le",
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

// What a server's sink plays, recorded from its monitor by parec into a file, as mono float
// samples at 48 kHz, until stop().
class SinkRecording {
  public:
    SinkRecording(const SoundServer& server, const std::string& path) {
        if (server.address().empty() || ::access("/usr/bin/parec", X_OK) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) std::_Exit(126);
            if (!std::freopen("/dev/null", "w", stderr)) std::_Exit(126);
            // Short fragments, so that little is still on its way when the recording stops.
            ::execl("/usr/bin/parec", "parec", ("--server=" + server.address()).c_str(),
                    "--device=test.monitor", "--raw", "--format=float32le", "--rate=48000",
                    "--channels=1", "--latency-msec=10", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        // Recording before the caller goes on: parec's stream takes a moment to start.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~SinkRecording() { stop(); }
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    bool started() const { return pid_ > 0; }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace vex::test
