// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the game binary as a child: fork and exec with an argument vector, no shell, its
// standard output and error caught in unnamed temporary files.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_dir.h"

namespace vex::test {

inline constexpr uid_t kNobody = 65534;

struct RunResult {
    int exitStatus = -1;  // 128 + the signal's number when a signal ended it
    int killedBy = 0;     // that signal's number
    std::string output;
    std::string errorText;
    int errorLines() const {
        int n = 0;
        for (char c : errorText) n += c == '\n';
        return n;
    }
};

struct RunRequest {
    std::vector<std::string> args;                         // after the program name
    std::vector<std::pair<std::string, std::string>> env;  // set ("" value: unset)
    fs::path workDir;
    bool asNobody = false;  // so that file permissions hold even when the tests run as root
};

// A copy of the binary in a directory of its own that user nobody can enter, since the
// build tree may sit under a private directory (a home of mode 0700, /root). Empty, with
// the reason in `why`, when nobody cannot run even that copy.
inline const fs::path& binaryForNobody(std::string& why) {
    static std::string reason;
    static const fs::path binary = [] {
        static ScratchDir dir;
        const fs::path copy = dir / "vexaron";
        std::error_code error;
        fs::copy_file(VEX_BINARY, copy, error);
        if (error) {
            reason = "cannot copy " + std::string(VEX_BINARY) + ": " + error.message();
            return fs::path();
        }
#ifdef VEX_WINDOW_MODULE
        // Its window comes from the module beside it.
        const fs::path module = dir / fs::path(VEX_WINDOW_MODULE).filename();
        fs::copy_file(VEX_WINDOW_MODULE, module, error);
        if (error) {
            reason = "cannot copy " + std::string(VEX_WINDOW_MODULE) + ": " + error.message();
            return fs::path();
        }
        ::chmod(module.c_str(), 0644);
#endif
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(copy.c_str(), 0755);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(2);
            std::_Exit(::access(copy.c_str(), X_OK) == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            reason = "user nobody cannot reach " + copy.parent_path().string() +
                     " (is $TMPDIR private?)";
            return fs::path();
        }
        return copy;
    }();
    why = reason;
    return binary;
}

// Lets user nobody use `path`, when we are root and so able to give it away.
inline void giveToNobody(const fs::path& path) {
    if (::geteuid() == 0 && ::chown(path.c_str(), kNobody, kNobody) != 0) return;
}

// A run of the game in progress; wait() collects it, and a run never waited for is killed.
class GameProcess {
  public:
    // `binaryCopy`: another copy of the program to run; the build's when empty.
    explicit GameProcess(const RunRequest& request, const fs::path& binaryCopy = {})
        : output_(std::tmpfile(), &std::fclose), errors_(std::tmpfile(), &std::fclose) {
        std::string binary = binaryCopy.empty() ? VEX_BINARY : binaryCopy.string();
        const bool becomeNobody = request.asNobody && ::geteuid() == 0;
        if (becomeNobody) {
            std::string why;
            binary = binaryForNobody(why).string();
        }
        std::vector<std::string> args = request.args;
        args.insert(args.begin(), binary);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (!output_ || !errors_ || ::dup2(::fileno(output_.get()), 1) < 0 ||
            ::dup2(::fileno(errors_.get()), 2) < 0)
            std::_Exit(126);
        if (!request.workDir.empty() && ::chdir(request.workDir.c_str()) != 0) std::_Exit(126);
        // The player's own host.conf, settings and pictures stay out of every run.
        if (!request.workDir.empty()) {
            const fs::path home = fs::absolute(request.workDir);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
            ::unsetenv("XDG_PICTURES_DIR");
            ::unsetenv("XDG_DATA_HOME");
            ::unsetenv("VEXARON_SETTINGS");
        }
        for (const auto& [name, value] : request.env) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (becomeNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(125);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ~GameProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    void signal(int number) const {
        if (pid_ > 0) ::kill(pid_, number);
    }
    // The run's process id; -1 once collected.
    pid_t pid() const { return pid_; }
    // True once the run has ended; wait() still collects it.
    bool ended() const {
        siginfo_t info{};
        return pid_ > 0 &&
               ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }
    // Whether the run ends within `ms` milliseconds; one that does not is killed, so that
    // wait() never hangs on it.
    bool endsWithin(int ms) {
        for (int waited = 0; waited < ms && !ended(); waited += 20) ::usleep(20000);
        if (ended()) return true;
        signal(SIGKILL);
        return false;
    }

    RunResult wait() {
        RunResult result;
        if (pid_ < 0) return result;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        result.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + result.killedBy;
        result.output = contents(output_.get());
        result.errorText = contents(errors_.get());
        return result;
    }

  private:
    static std::string contents(std::FILE* file) {
        std::string text;
        if (file == nullptr) return text;
        std::rewind(file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        return text;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> output_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors_;
    pid_t pid_ = -1;
};

// Runs the game and waits for it.
inline RunResult runGame(const RunRequest& request, const fs::path& binaryCopy = {}) {
    return GameProcess(request, binaryCopy).wait();
}

}  // namespace vex::test
