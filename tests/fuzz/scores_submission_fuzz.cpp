// SPDX-License-Identifier: GPL-3.0-or-later
// The submission handler with a real verifier ($VEXARON --verify) and a real database. Input: the
// name on the first line, the body after it. Every answer is a known status with an error line, or
// an entry that reads back as it was sent.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scores/score_service.h"

namespace {

[[noreturn]] void fail(const char* what, const vex::scores::Answer& answer) {
    std::fprintf(stderr, "%s: %d %s\n", what, answer.status, answer.body.dump().c_str());
    std::abort();
}

// The game that verifies: any build of it will do, as the handler is what is fuzzed.
std::string verifierProgram() {
    const char* program = std::getenv("VEXARON");
    if (program == nullptr || *program == '\0') {
        std::fprintf(stderr, "fuzz_scores_submission: set VEXARON to the game that verifies\n");
        std::exit(2);
    }
    return program;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace vex::scores;
    // A file of its own: the server reads and writes through connections of their own.
    static const std::string folder = [] {
        char pattern[] = "/tmp/vexaron-fuzz-XXXXXX";
        return std::string(::mkdtemp(pattern) ? pattern : "/tmp");
    }();
    static auto database = openSqlite(folder + "/scores.db", 2);
    // No memory limit: the sanitizers of this build reserve far more address space than they use.
    static Verifier verifier(verifierProgram(), 1,
                             VerifyLimits{5, std::chrono::seconds(10), ~std::size_t{0}, 64 << 10});
    static ScoreService service(*database, verifier);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view name = input.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const Answer answer = service.submit(body, name);
    switch (answer.status) {
        case 201: {
            auto stored = service.replay(answer.body.at("id").get<std::string>());
            if (!std::holds_alternative<std::string>(stored) ||
                std::get<std::string>(stored) != body) {
                fail("an accepted replay does not read back", answer);
            }
            const Answer listed = service.board(answer.body.at("board").get<std::string>(), "", "");
            if (listed.status != 200) fail("the board of an accepted replay does not list", listed);
            break;
        }
        case 400:
        case 409:
        case 422:
            if (!answer.body.contains("error") || !answer.body["error"].is_string()) {
                fail("a refusal without its reason", answer);
            }
            break;
        default:
            fail("an answer no client input should give", answer);
    }
    return 0;
}
