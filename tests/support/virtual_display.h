// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private X server for one test: Xvfb picks a free display itself (-displayfd) and says
// which once it accepts clients, so tests running side by side never share or race for one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vex::test {

class VirtualDisplay {
  public:
    VirtualDisplay() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (fds[0] != 3) ::close(fds[0]);  // dup2 replaces it when it is 3
            ::dup2(fds[1], 3);
            if (fds[1] != 3) ::close(fds[1]);
            if (!std::freopen("/dev/null", "w", stderr)) std::_Exit(126);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(fds[1]);
        // The server writes the number and the newline apart; closing the pipe before the
        // newline makes that second write fail, and the server dies of it.
        std::string number;
        for (char c; number.size() < 16;) {
            const ssize_t n = ::read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~VirtualDisplay() { stop(SIGTERM); }
    // Ends the server, as a crash (SIGKILL) or a session's end would.
    void stop(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when no server could be started.
    const std::string& name() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace vex::test
