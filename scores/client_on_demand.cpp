// SPDX-License-Identifier: GPL-3.0-or-later
// The client for the game: each call loads the client's module the first time it is needed
// (beside the program when run from its build folder, else in ../lib/vexaron from the program's
// folder, where it is installed) and goes through it.
#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

#include "scores/client_calls.h"

namespace vex::scores {
namespace {

std::string programFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return ".";
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

struct Loaded {
    const ClientCalls* calls = nullptr;
    std::string problem;  // why there are none
};

const Loaded& loaded() {
    static Loaded result;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string folder = programFolder();
        const std::string above = folder.substr(0, folder.rfind('/'));
        const std::string places[] = {folder + "/" + kClientModuleFile,
                                      above + "/lib/vexaron/" + kClientModuleFile};
        for (const std::string& place : places) {
            if (access(place.c_str(), F_OK) != 0) continue;
            void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
            void* entry = module != nullptr ? dlsym(module, kClientCallsSymbol) : nullptr;
            if (entry == nullptr) {
                const char* why = dlerror();
                result.problem = "the high-score client " + place + " does not load (" +
                                 (why != nullptr ? why : "no entry point") + ")";
                return;
            }
            result.calls = reinterpret_cast<const ClientCalls* (*)()>(entry)();
            return;
        }
        result.problem = "the high-score client " + places[1] + " is missing";
    });
    return result;
}

}  // namespace

Submitted submitReplayText(const std::string& url, const std::string& replay,
                           const std::string& name) {
    const Loaded& client = loaded();
    if (client.calls == nullptr) return Submitted{false, false, client.problem, 0};
    return client.calls->submitReplayText(url, replay, name);
}

std::optional<std::vector<BoardEntry>> fetchBoard(const std::string& url, const std::string& board,
                                                  int limit, std::string& problem) {
    const Loaded& client = loaded();
    if (client.calls == nullptr) {
        problem = client.problem;
        return std::nullopt;
    }
    return client.calls->fetchBoard(url, board, limit, problem);
}

std::optional<std::string> fetchReplay(const std::string& url, const std::string& id,
                                       std::string& problem) {
    const Loaded& client = loaded();
    if (client.calls == nullptr) {
        problem = client.problem;
        return std::nullopt;
    }
    return client.calls->fetchReplay(url, id, problem);
}

int submitReplay(
    const std::string& url, const std::string& file, const std::string& name, std::ostream& out,
    std::ostream& errors, std::string_view program,
    const std::function<void(const std::string& replay, const Submitted& sent)>& answered) {
    const Loaded& client = loaded();
    if (client.calls == nullptr) {
        errors << program << ": " << client.problem << "; " << file << " is kept\n";
        return 1;
    }
    return client.calls->submitReplay(url, file, name, out, errors, program, answered);
}

int printBoard(const std::string& url, const std::string& board, int limit, std::ostream& out,
               std::ostream& errors, std::string_view program) {
    const Loaded& client = loaded();
    if (client.calls == nullptr) {
        errors << program << ": " << client.problem << "\n";
        return 1;
    }
    return client.calls->printBoard(url, board, limit, out, errors, program);
}

}  // namespace vex::scores
