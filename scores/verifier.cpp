// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vex::scores {
namespace {

// vexaron --verify's status when its run ran out of memory (past the address-space limit).
constexpr int kOutOfMemory = 5;

// The replay reaches the child as an unnamed in-memory file on this descriptor.
constexpr int kReplayFd = 3;

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void setLimit(int resource, rlim_t value, rlim_t hard = 0) {
    const rlimit limit{value, hard > value ? hard : value};
    ::setrlimit(resource, &limit);
}

VerifyOutcome broken(std::string problem) {
    return VerifyOutcome{VerifyOutcome::Kind::Broken, {}, std::move(problem)};
}

VerifyOutcome refused(std::string problem) {
    return VerifyOutcome{VerifyOutcome::Kind::Refused, {}, std::move(problem)};
}

}  // namespace

Verifier::Verifier(std::string program, int slots, VerifyLimits limits)
    : program_(std::move(program)), slots_(slots < 1 ? 1 : slots), limits_(limits) {}

VerifyOutcome Verifier::verify(std::string_view replay) {
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return busy_ < slots_; });
        ++busy_;
    }
    VerifyOutcome outcome = runChild(replay);
    {
        std::lock_guard lock(mutex_);
        --busy_;
    }
    freed_.notify_one();
    return outcome;
}

VerifyOutcome Verifier::runChild(std::string_view replay) const {
    Fd file(::memfd_create("replay", MFD_CLOEXEC));
    if (file.get() < 0 || !writeAll(file.get(), replay)) {
        return broken("cannot hold the replay for its run");
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return broken("cannot start the verifying run");
    Fd readEnd(pipeFds[0]);
    Fd writeEnd(pipeFds[1]);

    // Everything the child needs is made before vfork: until it execs, the child borrows this
    // process's memory and may only make system calls. vfork, not fork: copying the server's
    // page tables, hundreds of times a second, stalled its other threads.
    const std::string path = "/proc/self/fd/" + std::to_string(kReplayFd);
    const char* argv[] = {program_.c_str(), "--verify", path.c_str(), nullptr};
    const char* envp[] = {"PATH=/usr/bin:/bin", "LC_ALL=C", "SDL_VIDEODRIVER=dummy",
                          "SDL_AUDIODRIVER=dummy", nullptr};
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullFd < 0) return broken("cannot open /dev/null");
    Fd devNull(nullFd);

    const pid_t child = ::vfork();
    if (child < 0) return broken("cannot start the verifying run");
    if (child == 0) {
        ::setpgid(0, 0);
        ::dup2(devNull.get(), 0);
        ::dup2(writeEnd.get(), 1);
        ::dup2(devNull.get(), 2);
        if (file.get() == kReplayFd) {
            ::fcntl(kReplayFd, F_SETFD, 0);
        } else {
            ::dup2(file.get(), kReplayFd);
        }
        ::lseek(kReplayFd, 0, SEEK_SET);
        // Nothing of the server's (its listening socket, clients, the database) goes along.
        ::close_range(kReplayFd + 1, ~0U, 0);
        // Verifying waits its turn behind the server's own threads, which answer reads.
        ::setpriority(PRIO_PROCESS, 0, 10);
        // SIGXCPU at the limit, which says why the run ended; SIGKILL a second later, were it
        // ever caught.
        setLimit(RLIMIT_CPU, static_cast<rlim_t>(limits_.cpuSeconds),
                 static_cast<rlim_t>(limits_.cpuSeconds) + 1);
        setLimit(RLIMIT_AS, limits_.memoryBytes);
        setLimit(RLIMIT_FSIZE, 0);
        setLimit(RLIMIT_CORE, 0);
        setLimit(RLIMIT_NOFILE, 32);
        ::execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        ::_exit(127);
    }
    writeEnd.reset();

    std::string output;
    bool overflow = false;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + limits_.wall;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd waiting{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
        if (output.size() > limits_.outputBytes) {
            overflow = true;
            break;
        }
    }
    // A run that closed its output may still be running: it too ends by the deadline.
    int status = 0;
    for (;;) {
        if (timedOut || overflow) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
        }
        const pid_t done = ::waitpid(child, &status, (timedOut || overflow) ? 0 : WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        if (done == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                timedOut = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    if (timedOut) return refused("the replay's run used too much time");
    if (overflow) return refused("the replay's run wrote too much");
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGXCPU) return refused("the replay's run used too much CPU time");
        if (signal == SIGKILL) return refused("the replay's run used too much time");
        return refused(std::string("the replay's run stopped by signal ") + ::strsignal(signal));
    }
    const int code = WEXITSTATUS(status);
    if (code == 127) return broken("cannot run " + program_);
    if (code == 2) return broken(program_ + " does not take --verify");
    if (code == kOutOfMemory) return refused("the replay's run used too much memory");

    nlohmann::json report = nlohmann::json::parse(output, nullptr, false);
    VerifyOutcome outcome;
    outcome.report = report.is_object() ? std::move(report) : nlohmann::json::object();
    switch (code) {
        case 0:
            if (!outcome.report.value("verified", false)) return broken("verified, but no report");
            outcome.kind = VerifyOutcome::Kind::Verified;
            return outcome;
        case 3:
            outcome.kind = VerifyOutcome::Kind::Mismatch;
            return outcome;
        case 4:
            outcome.kind = VerifyOutcome::Kind::NotReplay;
            return outcome;
        default:
            // Out of memory ends the run with an error status rather than a signal.
            return refused("the replay's run failed (status " + std::to_string(code) + ")");
    }
}

}  // namespace vex::scores
