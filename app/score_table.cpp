// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/score_table.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hosts/common/files/host_files.h"
#include "report/report.h"
#include "scores/client.h"

// Fills the menu's score page from the server and plays a chosen replay in a child process. The
// page calls back into this object: one callback turns a board's entries into rows, the other runs
// watch(), which blocks until the child has ended. A failure goes to reportProblem for the log and
// comes back to the page as a short line. watching_ and finishing_ are shared between watch() and
// finish(), so that ending the program also ends a child that is just starting.
extern char** environ;

namespace vex::app {

namespace {

constexpr int kRowsFetched = 100;

}  // namespace

ScoreTable::ScoreTable(std::string server, std::string fontDir,
                       hosts::ScoresPage::CurrentBoard current)
    : server_(std::move(server)), fontDir_(std::move(fontDir)) {
    // Both callbacks hold `this`, so the object must stay at its address while the page can call
    // them.
    auto fetch = [this](const std::string& board) {
        hosts::FetchedBoard fetched;
        std::string problem;
        const auto entries = scores::fetchBoard(server_, board, kRowsFetched, problem);
        if (!entries) {
            reportProblem(problem);
            // rfind with position 0 is a prefix test: only a problem that begins with "cannot
            // reach" gets the short wording.
            fetched.problem = problem.rfind("cannot reach", 0) == 0 ? "The server cannot be reached"
                                                                    : printableText(problem);
            return fetched;
        }
        // Made even when the board has no entries, so an empty board differs from a failed fetch,
        // which leaves rows unset.
        fetched.rows.emplace();
        for (const scores::BoardEntry& entry : *entries)
            fetched.rows->push_back({entry.rank, entry.score, entry.name, entry.id});
        return fetched;
    };
    page_ = std::make_unique<hosts::ScoresPage>(
        std::move(fetch), [this](const hosts::ScoreRow& row) { return watch(row); },
        std::move(current));
}

ScoreTable::~ScoreTable() {
    finish();
}

void ScoreTable::finish() {
    // Set before watching_ is read, while watch() stores watching_ before it reads finishing_.
    // Whichever runs first, one of the two sees the other's value and sends SIGTERM.
    finishing_ = true;
    if (const pid_t child = watching_.load(); child > 0) ::kill(child, SIGTERM);
    page_->finish();
}

std::string ScoreTable::watch(const hosts::ScoreRow& row) {
    std::string problem;
    const auto replay = scores::fetchReplay(server_, row.id, problem);
    if (!replay) {
        reportProblem(problem);
        return problem.rfind("cannot reach", 0) == 0 ? "The server cannot be reached"
                                                     : "The replay could not be fetched";
    }
    // In a file of its own, for the watching process to read.
    const std::string path = hosts::makeTemporaryFile("vexaron-watch", *replay, problem);
    if (path.empty()) {
        reportProblem("cannot keep the replay " + problem);
        return "The replay could not be kept";
    }
    std::vector<std::string> args = {"vexaron", "--watch", path};
    if (!fontDir_.empty()) args.insert(args.end(), {"--font-dir", fontDir_});
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not grow or go away before the spawn.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The player starts with the signals as a program started from a shell has them, not as
    // this thread holds them.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // A blocked or ignored signal stays so across exec; the empty mask and the list of defaults
    // undo both for the child.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    // /proc/self/exe runs this same program wherever it lies. posix_spawn returns its error
    // number, hence strerror(failed) and not errno.
    const int failed =
        ::posix_spawn(&child, "/proc/self/exe", nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        ::unlink(path.c_str());
        reportProblem(std::string("cannot start the replay player: ") + std::strerror(failed));
        return "The replay player did not start";
    }
    watching_ = child;
    // Ended meanwhile by the program's end: the window goes too.
    if (finishing_) ::kill(child, SIGTERM);
    int status = 0;
    // Tried again when a signal interrupts it, or the replay would be unlinked with the child
    // still running.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    watching_ = -1;
    ::unlink(path.c_str());
    // A non-zero exit, such as watchReplay's 128 + signal, and a death by signal both give the
    // second line.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "Watched; back to the game";
    return "The replay player stopped";
}

}  // namespace vex::app
