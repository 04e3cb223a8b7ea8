#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vex::test::proof {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void spill(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct RunResult {
    int exitStatus = -1;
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

// Runs the game binary and waits for it.
inline RunResult runGame(const RunRequest& request) {
    const fs::path errors = request.workDir / ("stderr_" + std::to_string(::getpid()) + ".txt");
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(request.workDir.c_str()) != 0) std::_Exit(126);
        if (!std::freopen(errors.c_str(), "w", stderr)) std::_Exit(126);
        for (const auto& [name, value] : request.env) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (request.asNobody && ::geteuid() == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(125);
        }
        std::vector<std::string> args = request.args;
        args.insert(args.begin(), VEX_BINARY);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    RunResult run;
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.errorText = slurp(errors);
    fs::remove(errors);
    return run;
}

// A scratch directory that the unprivileged child may use.
inline fs::path scratchDir(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("vex_proof_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (::geteuid() == 0 && ::chown(dir.c_str(), 65534, 65534) != 0) return dir;
    return dir;
}

inline void giveToNobody(const fs::path& path) {
    if (::geteuid() == 0) {
        if (::chown(path.c_str(), 65534, 65534) != 0) return;
    }
}

}  // namespace vex::test::proof
