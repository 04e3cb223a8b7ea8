// SPDX-License-Identifier: GPL-3.0-or-later
// vexaron-scores: a high-score table in which every entry is a replay the server re-ran.
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "scores/client.h"
#include "scores/database.h"
#include "scores/http_api.h"
#include "scores/score_service.h"
#include "scores/verifier.h"

namespace {

using namespace vex::scores;

// httplib listens with a backlog of 5: a burst of clients beyond that, on a busy machine, met
// dropped connections. Listening again on the bound socket widens it.
class Server : public httplib::Server {
  public:
    // The socket is a protected member of httplib::Server, which is why this needs a subclass. It
    // must already be bound, so main calls this after the bind and before listen_after_bind.
    void widenBacklog(int backlog) { ::listen(svr_sock_, backlog); }
};

// Starts with the defaults; parse overwrites what the command line names, then settles the fields
// whose default depends on others. After that main only reads it.
struct Options {
    std::string host = "127.0.0.1";
    int port = 8081;
    std::string dataDir = "scores-data";
    std::string postgres;
    std::string program;
    // hardware_concurrency may answer 0 when the count is unknown; max keeps at least one
    // verifier.
    int verifiers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // 0 means not given, which --threads itself cannot say, as its lowest value is 1. parse then
    // derives it: 8 verifiers give 32 threads, 2 give the floor of 16.
    int threads = 0;
    int postgresConnections = 16;
    HttpLimits http;
    VerifyLimits verify;
    // Kept apart from verify.wall so that --verify-wall wins over --verify-seconds in whichever
    // order the two come.
    std::optional<std::chrono::milliseconds> verifyWall;
    // As a client of a running server.
    std::string submitFile;
    // Either this or submitFile being non-empty makes main act as a client instead of starting a
    // server.
    std::string scoresBoard;
    std::string serverUrl = "http://127.0.0.1:8081";
    std::string name;
    int limit = 20;
};

// The defaults quoted here are plain text: a default changed in Options or in the limits must be
// changed here too.
constexpr const char* kUsage =
    "Usage: vexaron-scores [OPTION]...\n"
    "A high-score server: every entry is a replay it ran again with vexaron --verify.\n"
    "\n"
    "  --host ADDRESS         address to listen on (default 127.0.0.1)\n"
    "  --port N               port (default 8081; 0 picks a free one)\n"
    "  --data DIR             folder of the SQLite database scores.db (default scores-data)\n"
    "  --postgres CONNINFO    keep the table in PostgreSQL instead (a libpq connection string)\n"
    "  --vexaron PATH         the game that verifies replays (default: the one installed beside\n"
    "                         this program)\n"
    "  --verifiers N          replays verified at once (default: one per core)\n"
    "  --threads N            connections served at once (default: 4 per verifier, 16 or more)\n"
    "  --postgres-connections N  connections to PostgreSQL this server keeps (default 16)\n"
    "  --max-body BYTES       largest replay taken (default 1048576)\n"
    "  --rate N               submissions per minute from one address, 0 for no limit (default "
    "30)\n"
    "  --burst N              submissions one address may make at once (default 10)\n"
    "  --allow-origin ORIGIN  let web pages from ORIGIN call the API (may be repeated)\n"
    "  --read-timeout S       seconds a client may stay silent mid-request (default 5)\n"
    "  --verify-seconds S     CPU seconds one replay's run may take, and twice that from start\n"
    "                         to end (default 20)\n"
    "  --verify-wall S        seconds from start to end one replay's run may take (default:\n"
    "                         twice --verify-seconds)\n"
    "  --verify-memory MB     memory one replay's run may take (default 512; 0: no limit)\n"
    "  --help                 this text\n"
    "\n"
    "As a client of a running server:\n"
    "  --submit FILE --name NAME   send a replay to the table\n"
    "  --scores BOARD              print a board, e.g. vga-medium-1p (--limit N entries, 20)\n"
    "  --server URL                the server (default http://127.0.0.1:8081)\n";

// Exit status 2 marks a bad command line, apart from the 1 that main returns when the server
// cannot start.
[[noreturn]] void usageError(const std::string& line) {
    std::cerr << "vexaron-scores: " << line << "\n"
              << "Try 'vexaron-scores --help'.\n";
    std::exit(2);
}

// Takes the text only if all of it is a number within the inclusive range; otherwise the program
// ends through usageError. No leading space or plus sign is accepted.
template <typename Number>
Number number(std::string_view flag, std::string_view text, Number lowest,
              Number highest = std::numeric_limits<Number>::max()) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // For "80x" from_chars succeeds but stops at the x, so end shows the leftover. Too many digits
    // for the type come back as an error, not as a wrapped value.
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        usageError(std::string(flag) + " takes a number, not '" + std::string(text) + "'");
    }
    return value;
}

// Finds the game from the running binary's own path, so neither the working directory nor argv[0]
// matters.
std::string besideThisProgram() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "vexaron";
    // Installed side by side; in a build tree the game is one folder up.
    for (const auto& candidate :
         {self.parent_path() / "vexaron", self.parent_path().parent_path() / "vexaron"}) {
        // The first match wins: for a program in /opt/x/bin this tries /opt/x/bin/vexaron, then
        // /opt/x/vexaron.
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    // Returned without a test; main checks the final path, wherever it came from, before it
    // serves.
    return "/usr/games/vexaron";
}

// Reads flags in pairs with their values, then checks the rules between flags, then fills in
// derived defaults. It returns only for a usable command line. A repeated flag overwrites its
// earlier value, except --allow-origin, which adds one more.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help") {
            std::cout << kUsage;
            std::exit(0);
        }
        // Comes before the flag is looked up, so a last argument ends here whether it is unknown
        // or merely lacks its value; the message names both. It also guarantees that the next
        // argument exists.
        if (i + 1 >= argc) usageError("unknown option or no value: " + std::string(flag));
        const std::string_view value = argv[++i];
        using Setter = std::function<void(std::string_view)>;
        // Built anew for each flag, because the setters hold references to this round's flag,
        // which number names in its message. They are called before the round ends, so the
        // references stay valid.
        const std::pair<std::string_view, Setter> setters[] = {
            {"--host", [&](auto v) { options.host = v; }},
            {"--port", [&](auto v) { options.port = number<int>(flag, v, 0, 65535); }},
            {"--data", [&](auto v) { options.dataDir = v; }},
            {"--postgres", [&](auto v) { options.postgres = v; }},
            {"--postgres-connections",
             [&](auto v) { options.postgresConnections = number<int>(flag, v, 1); }},
            {"--vexaron", [&](auto v) { options.program = v; }},
            {"--verifiers", [&](auto v) { options.verifiers = number<int>(flag, v, 1); }},
            {"--threads", [&](auto v) { options.threads = number<int>(flag, v, 1); }},
            {"--max-body", [&](auto v) { options.http.maxBody = number<std::size_t>(flag, v, 1); }},
            {"--rate",
             [&](auto v) { options.http.submissionsPerMinute = number<int>(flag, v, 0); }},
            {"--burst", [&](auto v) { options.http.submissionBurst = number<int>(flag, v, 1); }},
            {"--allow-origin", [&](auto v) { options.http.origins.emplace_back(v); }},
            {"--read-timeout",
             [&](auto v) { options.http.readTimeoutSeconds = number<int>(flag, v, 1); }},
            {"--verify-seconds",
             [&](auto v) {
                 // The kernel counts CPU time in whole seconds; the wall clock, twice the time
                 // given, also takes fractions.
                 double seconds = 0;
                 const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), seconds);
                 // Written as a negated >= because from_chars also reads "nan": every comparison
                 // with it is false, so a plain < would let it through. The upper bound keeps both
                 // conversions below in range.
                 if (error != std::errc() || end != v.data() + v.size() || !(seconds >= 0.01) ||
                     seconds > 86400) {
                     usageError("--verify-seconds takes a number of seconds, not '" +
                                std::string(v) + "'");
                 }
                 // Rounded up so that a fraction never becomes a limit of 0: 2.5 gives 3 CPU
                 // seconds and 5000 ms of wall time, 0.5 gives 1 and 1000 ms.
                 options.verify.cpuSeconds = static_cast<int>(std::ceil(seconds));
                 options.verify.wall = std::chrono::milliseconds(
                     static_cast<long long>(std::llround(2000 * seconds)));
             }},
            {"--verify-wall",
             [&](auto v) {
                 const auto seconds = number<int>(flag, v, 1);
                 // The LL factor makes the product 64 bits wide; the largest int of seconds would
                 // overflow an int here.
                 options.verifyWall = std::chrono::milliseconds(1000LL * seconds);
             }},
            {"--verify-memory",
             [&](auto v) {
                 // 0: no limit, for builds whose sanitizers reserve terabytes of address space.
                 const auto megabytes = number<std::size_t>(flag, v, 0);
                 // 0 has to pass this test, as it asks for no limit.
                 if (megabytes > 0 && megabytes < 16) usageError("--verify-memory: 16 MB at least");
                 // 512 becomes 512 << 20, or 536870912 bytes. Figures above 2^30 MB count as no
                 // limit, which also keeps the shift from overflowing; the largest size_t stands
                 // for no limit.
                 options.verify.memoryBytes = megabytes == 0 || megabytes > (std::size_t{1} << 30)
                                                  ? ~std::size_t{0}
                                                  : megabytes << 20;
             }},
            {"--submit", [&](auto v) { options.submitFile = v; }},
            {"--scores", [&](auto v) { options.scoresBoard = v; }},
            {"--server", [&](auto v) { options.serverUrl = v; }},
            {"--name", [&](auto v) { options.name = v; }},
            {"--limit", [&](auto v) { options.limit = number<int>(flag, v, 0); }},
        };
        // The whole argument must equal the flag, so the form --port=80 is not recognised.
        const auto setter = std::find_if(std::begin(setters), std::end(setters),
                                         [&](const auto& entry) { return entry.first == flag; });
        if (setter == std::end(setters)) usageError("unknown option: " + std::string(flag));
        setter->second(value);
    }
    // The client's options mean nothing to a server: given alone, one would start one on 8081.
    const bool submitting = !options.submitFile.empty(), listing = !options.scoresBoard.empty();
    if (submitting && listing) usageError("--submit and --scores: one at a time");
    if (submitting && options.name.empty()) usageError("--submit needs --name NAME");
    // Searches the arguments themselves, since the options cannot tell a default from the same
    // value typed out, such as --limit 20.
    for (const std::string_view clientOption : {"--server", "--name", "--limit"}) {
        const bool given = std::any_of(
            argv + 1, argv + argc, [&](const char* argument) { return argument == clientOption; });
        if (given && !submitting && !listing)
            usageError(std::string(clientOption) + " goes with --submit or --scores");
    }
    // Done after the loop: --verify-wall 5 followed by --verify-seconds 20 still leaves 5000 ms.
    if (options.verifyWall) options.verify.wall = *options.verifyWall;
    if (options.program.empty()) options.program = besideThisProgram();
    if (options.threads == 0) options.threads = std::max(16, 4 * options.verifiers);
    return options;
}

}  // namespace

// Runs as one of two clients, or as the server. The clients return before the game, the signals or
// the database are touched. For the server the order matters: signals are blocked before threads
// start, the database and verifier are made before the service that uses them, and so destroyed
// after it, and the port is bound before it is announced.
int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (!options.submitFile.empty()) {
        return submitReplay(options.serverUrl, options.submitFile, options.name, std::cout,
                            std::cerr, "vexaron-scores");
    }
    if (!options.scoresBoard.empty()) {
        return printBoard(options.serverUrl, options.scoresBoard, options.limit, std::cout,
                          std::cerr, "vexaron-scores");
    }
    // Tested once at the start, so that a wrong path ends the program here instead of failing
    // submission after submission.
    if (::access(options.program.c_str(), X_OK) != 0) {
        std::cerr << "vexaron-scores: cannot run " << options.program
                  << " to verify replays; name it with --vexaron\n";
        return 1;
    }

    // Stop on TERM or INT from a thread of its own; the listener then returns and main ends.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Threads inherit the mask of the thread that makes them, so this must come before the first
    // one starts. A thread with these signals unblocked could take a TERM, and its default action
    // would end the process before the stopper's sigwait saw it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // Past a file size limit a write fails and the submission is refused; the signal would end
    // the server.
    ::signal(SIGXFSZ, SIG_IGN);

    std::unique_ptr<Database> database;
    std::string where;
    try {
        // SQLite connections cost nothing: one per thread. PostgreSQL's are counted against the
        // database's limit, shared by every server.
        if (!options.postgres.empty()) {
            database = openPostgres(options.postgres, options.postgresConnections);
            where = "PostgreSQL";
        } else {
            std::error_code error;
            // A folder that already exists is no error, and missing parents are made as well.
            std::filesystem::create_directories(options.dataDir, error);
            if (error) {
                std::cerr << "vexaron-scores: cannot make " << options.dataDir << ": "
                          << error.message() << "\n";
                return 1;
            }
            where = (std::filesystem::path(options.dataDir) / "scores.db").string();
            // parse has already replaced a thread count of 0, so this is at least 1.
            database = openSqlite(where, options.threads);
        }
    } catch (const DatabaseError& error) {
        std::cerr << "vexaron-scores: " << error.what() << "\n";
        return 1;
    }

    Verifier verifier(options.program, options.verifiers, options.verify);
    ScoreService service(*database, verifier);
    Server server;
    // httplib's default, SO_REUSEPORT, lets a second server bind a port in use and take half of
    // its connections; SO_REUSEADDR alone lets a restart bind past the old connections' waits.
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const int threads = options.threads;
    // httplib calls this when it begins to listen and deletes the pool itself. The count is
    // captured by value, so the factory depends on no local of main.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    installApi(server, service, options.http);

    int port = options.port;
    // Cleared because a bind can fail without setting errno, and a leftover value would then be
    // printed as the reason.
    errno = 0;
    // Port 0 lets the system choose. The choice goes into the local port, which the listening line
    // prints; both kinds of failure end as -1.
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
    } else if (!server.bind_to_port(options.host, port)) {
        port = -1;
    }
    if (port < 0) {
        // The failing bind's errno, when httplib left one (EADDRINUSE: another server there).
        const int why = errno;
        std::cerr << "vexaron-scores: cannot listen on " << options.host << " port " << options.port
                  << (why != 0 ? std::string(": ") + std::strerror(why) : std::string()) << "\n";
        return 1;
    }
    // The kernel cuts this down to its own configured maximum if that is lower.
    server.widenBacklog(SOMAXCONN);
    // sigwait takes the blocked signal as an ordinary return value, so stop runs in a normal
    // thread and not in a signal handler, where few calls are allowed.
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    // Detached because the listener may also return without a signal: a join would then wait on
    // sigwait, and destroying a joinable thread would terminate the program.
    stopper.detach();

    // endl flushes, so a program reading this through a pipe learns the port before the next call
    // blocks.
    std::cout << "vexaron-scores: listening on http://" << options.host << ":" << port << " ("
              << where << ", " << options.verifiers << " verifiers)" << std::endl;
    server.listen_after_bind();
    return 0;
}
