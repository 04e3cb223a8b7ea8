// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/scores_fixture.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace vex::test {
namespace {

// Starts the real programs the server tests need and hands back their output, ports and replies.
// Short-lived ones, such as the game, psql and pg_ctl, go through run, which waits for the end and
// catches both output streams. ScoresServer instead keeps its child running and learns the port
// from the first line it prints. Files live in scratch folders owned by the fixture objects, so a
// store must outlive the servers that use it.
constexpr uid_t kNobody = 65534;
const fs::path kPostgresBin = "/usr/lib/postgresql/15/bin";

// Takes over the file and closes it. The rewind is needed because parent and child share one file
// offset, which stands at the end of what the child wrote.
std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// Runs a program to its end, its output caught; as user nobody when asked and we are root.
Ran run(const std::vector<std::string>& args, bool asNobody, const fs::path& workDir = {}) {
    // With files instead of pipes, a talkative program cannot block on a full pipe while the
    // parent sits in waitpid.
    std::FILE* output = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    // execv wants pointers to writable characters, so argv points into this copy, which must not
    // change afterwards. It does not search PATH either, so args[0] has to be a path.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::fileno(output), 1);
        ::dup2(::fileno(errors), 2);
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) std::_Exit(126);
        // The group goes first: once setuid has given up root, setgid would be refused.
        if (asNobody && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            std::_Exit(125);
        }
        ::execv(argv[0], argv.data());
        // _Exit skips the exit handlers and stdio buffers the child inherited from the test
        // process.
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Ran ran;
    // A death by signal is reported the way a shell does it: SIGKILL, number 9, gives 137. From
    // the child's own exits, 125 means the user could not be changed, 126 the folder and 127 that
    // the program did not start.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ran.output = contents(output);
    ran.errors = contents(errors);
    return ran;
}

// Binding to port 0 lets the kernel choose; getsockname then tells which port it was, and closing
// the socket frees it for the caller.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Programs run as nobody must be able to write here. Without root no user is switched, so there is
// nothing to hand over.
void chownTree(const fs::path& path) {
    if (::geteuid() != 0) return;
    ::chown(path.c_str(), kNobody, kNobody);
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        ::chown(entry.path().c_str(), kNobody, kNobody);
    }
}

}  // namespace

Ran runScoresProgram(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.begin(), VEX_SCORES_BINARY);
    return run(all, false);
}

PostgresCluster::PostgresCluster() {
    ::chmod(dir_.path().c_str(), 0755);
    // This must come before initdb, which runs as nobody and creates the data folder inside.
    chownTree(dir_.path());
    const Ran made = run({(kPostgresBin / "initdb").string(), "-D", (dir_ / "data").string(), "-U",
                          "vexaron", "--auth=trust", "--locale=C", "-E", "UTF8", "--no-sync"},
                         true);
    if (made.status != 0) throw std::runtime_error("initdb failed: " + made.output + made.errors);
    // Chosen once and kept, so a cluster started again after killHard answers at the same conninfo
    // that a running server already holds.
    port_ = freePort();
    start();
}

PostgresCluster::~PostgresCluster() {
    // Immediate mode skips the shutdown checkpoint. -w waits for the stop, so the cluster is down
    // before dir_ is destroyed.
    run({(kPostgresBin / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-m", "immediate",
         "-w", "stop"},
        true);
}

std::string PostgresCluster::conninfo() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) +
           " dbname=postgres user=vexaron connect_timeout=5";
}

void PostgresCluster::start() {
    // The -k option puts the Unix socket in the scratch folder, where nobody may write. pg_ctl
    // passes these options on through a shell, so the folder's path must contain no spaces.
    const std::string options = "-p " + std::to_string(port_) + " -k " + dir_.path().string() +
                                " -c listen_addresses=127.0.0.1 -c max_connections=200";
    // After a hard kill the old server processes take a moment to notice and leave.
    Ran started;
    for (int attempt = 0; attempt < 20; ++attempt) {
        started = run({(kPostgresBin / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-l",
                       (dir_ / "log").string(), "-o", options, "-w", "start"},
                      true);
        if (started.status == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // Reached after 20 failed attempts with 250 ms between them; the message carries the last
    // attempt's output and the server log.
    throw std::runtime_error("pg_ctl start failed: " + started.output + started.errors +
                             readFile(dir_ / "log"));
}

void PostgresCluster::killHard() {
    std::ifstream pidFile(dir_ / "data" / "postmaster.pid");
    pid_t pid = 0;
    pidFile >> pid;
    // The first line of postmaster.pid is the process id. The guard matters when it could not be
    // read: kill with pid 0 would hit the whole process group, the tests included.
    if (pid > 0) ::kill(pid, SIGKILL);
    // Gone once the file's process no longer answers.
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) {
        // The postmaster was started by pg_ctl and is no child of this process, so waitpid cannot
        // be used. The polling lasts at most 100 times 20 ms, two seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string PostgresCluster::query(const std::string& sql) const {
    // -X keeps a personal psqlrc from changing the output. The result keeps its final newline, so
    // a count of zero comes back as "0\n".
    const Ran ran = run(
        {"/usr/bin/psql", "-X", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", conninfo(), "-c", sql},
        true);
    if (ran.status != 0) throw std::runtime_error("psql failed: " + ran.errors);
    return ran.output;
}

ScoresStore::ScoresStore(Kind kind) : kind_(kind) {
    // For SQLite the pointer stays null, so postgres() may be used only with a store of the
    // Postgres kind.
    if (kind == Kind::Postgres) postgres_ = std::make_unique<PostgresCluster>();
}

// Gives the same place on each call, which is how a second server finds the entries of one that
// was killed.
std::vector<std::string> ScoresStore::serverArgs() const {
    if (kind_ == Kind::Postgres) return {"--postgres", postgres_->conninfo()};
    return {"--data", (dir_ / "data").string()};
}

std::string storeName(ScoresStore::Kind kind) {
    return kind == ScoresStore::Kind::Sqlite ? "SQLite" : "PostgreSQL";
}

// The defaults go in front of the caller's arguments, so a --rate from a test comes later on the
// command line. Port 0 leaves the choice to the system, and the constructor returns only once the
// printed port has been read.
ScoresServer::ScoresServer(std::vector<std::string> args) {
    // No rate limit unless a test sets one: the tests send many submissions from one address.
    args.insert(args.begin(),
                {VEX_SCORES_BINARY, "--port", "0", "--vexaron", VEX_BINARY, "--rate", "0"});
#ifdef VEX_SANITIZED_GAME
    // The sanitizers reserve far more address space than any limit a server would set.
    args.insert(args.begin() + 1, {"--verify-memory", "0"});
#endif
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const std::string errors = (dir_ / "stderr").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], 1);
        // Standard error goes to a file, so errorText can read it while the server runs and also
        // after it has died.
        const int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errorFd, 2);
        ::close(fds[0]);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ::close(fds[1]);
    // The first line says where it listens.
    std::string line;
    char c;
    // Waits up to 30 seconds for each byte. The parent has closed its own write end, so a child
    // that dies early gives end of file and the loop ends instead of waiting on.
    pollfd waiting{fds[0], POLLIN, 0};
    while (::poll(&waiting, 1, 30000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    const auto colon = line.rfind(':');
    if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
        throw std::runtime_error("vexaron-scores did not start: " + line + errorText());
    }
    port_ = std::stoi(line.substr(colon + 1));
}

ScoresServer::~ScoresServer() {
    // killHard leaves -1 here, and kill with -1 would signal every process it is allowed to reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // waitpid with WNOHANG returns 0 while the child still runs, so SIGTERM gets about two
        // seconds to work.
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// The client is bound to this server's port; a restarted server may have another, so ask that one
// for a new client.
std::unique_ptr<httplib::Client> ScoresServer::client(int readTimeoutSeconds) const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_read_timeout(readTimeoutSeconds, 0);
    client->set_connection_timeout(5, 0);
    return client;
}

void ScoresServer::killHard() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Tells the destructor that the process is already gone and reaped.
    pid_ = -1;
}

std::string ScoresServer::errorText() const {
    return readFile(dir_ / "stderr");
}

namespace {

Reply reply(const httplib::Result& result) {
    Reply r;
    if (!result) {
        r.text = "no answer: " + httplib::to_string(result.error());
        return r;
    }
    r.status = result->status;
    r.text = result->body;
    // With exceptions off, a body that is not JSON gives a discarded value instead of throwing;
    // text still holds it as received.
    r.body = nlohmann::json::parse(result->body, nullptr, false);
    return r;
}

// A shot and a step every few seconds after the first twenty, for the longer games.
std::string laterShots(int seconds) {
    std::string lines;
    // With 24 seconds only t = 22 fits, since 22 + 1 < 24 and the next t is 25. The bound keeps
    // the round, which ends at t.6, ahead of the quit line.
    for (int t = 22; t + 1 < seconds; t += 3) {
        // t / 3 grows by one a round, so the sides alternate: 22 / 3 = 7 gives left, 25 / 3 = 8
        // gives right.
        const char* side = (t / 3) % 2 ? "left" : "right";
        lines += std::to_string(t) + " tap space\n" + std::to_string(t) + ".2 press " + side +
                 "\n" + std::to_string(t) + ".6 release " + side + "\n";
    }
    return lines;
}

}  // namespace

Reply submit(httplib::Client& client, const std::string& replay, const std::string& name) {
    const httplib::Params params{{"name", name}};
    // The name travels in the query, where httplib percent-encodes it, and the replay is the whole
    // body.
    const std::string path = httplib::append_query_params("/api/replays", params);
    return reply(client.Post(path.c_str(), replay, "text/plain"));
}

Reply get(httplib::Client& client, const std::string& path) {
    return reply(client.Get(path.c_str()));
}

std::string recordReplay(int variant, int seconds) {
    ScratchDir dir;
    writeFile(dir / "settings.dat",
              "VEXARON settings: high score, adapter, speed. 4.0    \n     0           2m");
    char shot[32];
    // Variant 0 gives 17.300 and variant 47 gives 17.347. The time must stay between the release
    // at 17.2 and the tap at 19 for the script to remain in order.
    std::snprintf(shot, sizeof shot, "%.3f", 17.3 + 0.001 * variant);
    writeFile(dir / "script.txt", std::string("clock 12:00:00\n"
                                              "2 tap enter\n"
                                              "10 tap 1\n"
                                              "13 press left\n"
                                              "13.4 release left\n"
                                              "13.5 tap space\n"
                                              "15 tap space\n"
                                              "16.5 press right\n"
                                              "17.2 release right\n") +
                                      shot +
                                      " tap space\n"
                                      "19 tap space\n"
                                      "20.5 tap space\n" +
                                      laterShots(seconds) + std::to_string(seconds) + " quit\n");
    // The scratch folder is also the working directory, so files written to relative paths land
    // there. The replay is read back before the folder goes out of scope.
    const Ran ran =
        run({VEX_BINARY, "--headless", "--no-mouse", "--settings", (dir / "settings.dat").string(),
             "--input", (dir / "script.txt").string(), "--record", (dir / "replay.txt").string()},
            false, dir.path());
    if (ran.status != 0) throw std::runtime_error("recording failed: " + ran.errors);
    return readFile(dir / "replay.txt");
}

// The newline in the marker ties the match to the start of a line. A footer "# score 1 250"
// becomes "# score 1 251" and the rest stays as it was; the number is spliced in, so 99 may grow
// to 100. The footer line must end in a newline.
std::string withWrongScore(const std::string& replay) {
    const std::string marker = "\n# score 1 ";
    const auto at = replay.find(marker);
    if (at == std::string::npos) throw std::runtime_error("replay has no score footer");
    const auto start = at + marker.size();
    const auto end = replay.find('\n', start);
    const long score = std::stol(replay.substr(start, end - start));
    return replay.substr(0, start) + std::to_string(score + 1) + replay.substr(end);
}

}  // namespace vex::test
