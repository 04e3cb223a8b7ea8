// SPDX-License-Identifier: GPL-3.0-or-later
// The client for the game: each call loads the client's module the first time it is needed
// and goes through it.
#include <mutex>

#include "loader/module_loader.h"
#include "scores/client_calls.h"

namespace vex::scores {
namespace {

// Offers client functions under the same names and signatures as the client proper, and passes
// each call to a module loaded at first use. loaded() fills one Loaded for the whole process, and
// its calls stays null when the module could not be loaded. Each forwarding function tests that
// first and reports the problem in the form its own result allows: a Submitted, an empty optional,
// or a line on errors with status 1.
struct Loaded {
    const ClientCalls* calls = nullptr;
    std::string problem;  // why there are none
};

// Threads that arrive during the first load wait in call_once; afterwards result is only read, so
// it needs no lock. A failed load is kept as well: later calls report the same problem without
// trying again.
const Loaded& loaded() {
    static Loaded result;
    static std::once_flag once;
    std::call_once(once, [] {
        const loader::LoadedModule module =
            loader::loadModule({kClientModuleFile, "the high-score client", kClientCallsSymbol});
        // The compiler cannot check the cast below: entry must have the signature of
        // vexScoresClientCalls in client_module.cpp.
        if (module.entry == nullptr)
            result.problem = module.problem;
        else
            result.calls = reinterpret_cast<const ClientCalls* (*)()>(module.entry)();
    });
    return result;
}

}  // namespace

Submitted submitReplayText(const std::string& url, const std::string& replay,
                           const std::string& name) {
    const Loaded& client = loaded();
    // The values follow the field order of Submitted. With reached false, refusedForGood() is
    // false, so the replay may be sent again later.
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
    // On this path file is not opened and answered is not called, unlike when the module loads but
    // the server gives no answer.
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
