// SPDX-License-Identifier: GPL-3.0-or-later
// Long headless play by a seeded random player, in several processes at once (one per
// adapter and seed), each checking that memory stays flat while the game state invariants
// (compiled in with VEX_CHECK_INVARIANTS) hold at every visited cell.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/game_flow.h"
#include "game/settings/settings.h"
#include "game/settings/settings_file.h"
#include "game/state/game_state.h"
#include "hosts/common/input/input_feed.h"
#include "hosts/common/input/input_script.h"
#include "platform/font.h"
#include "platform/machine.h"
#include "tools/soak/random_player.h"

namespace {

using vex::platform::GameTime;
using vex::platform::kNanosPerSecond;

// Plays the game unattended in child processes and fails when memory grows, a run ends early or a
// kind of game never came up. main forks one child a job, and each calls runOne, which writes a
// settings file, feeds a generated script to a Machine and runs the program until its time is up.
// Meanwhile SoakHost passes input on, counts games and puts memory samples into a Tally. A child
// sends its three counts through a pipe, and the parent adds them up.
struct MemorySample {
    double gameHours = 0;
    long rss_kib = 0;
    long heapInUse_kib = 0;
};

// Belongs to runOne, with SoakHost writing through a reference, so the figures can still be read
// once the program has ended.
struct Tally {
    int demoGames = 0, onePlayerGames = 0, twoPlayerGames = 0;
    std::vector<MemorySample> samples;
};

// The colon in the key keeps a name from matching a longer one. std::atol skips the blanks before
// the number and stops at the unit after it; a missing field gives -1.
long statusField_kib(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    }
    return -1;
}

// Watches the game from the host's side: counts the games that start and samples memory at
// fixed steps of game time.
class SoakHost : public vex::platform::Host {
  public:
    // The first sample falls one step into the run, which leaves the memory taken at start-up out
    // of the comparison.
    SoakHost(vex::hosts::InputFeed& feed, GameTime sampleEvery, Tally& tally)
        : feed_(feed), sampleEvery_(sampleEvery), nextSample_(sampleEvery), tally_(tally) {}

    void sync(vex::platform::HostPort& machine, GameTime now) override {
        // A game counts when newGame falls from 1 to 0 between two calls. The value kept from the
        // last call makes each fall count once, however long the flag then stays 0.
        if (lastNewGame_ == 1 && vex::gs.newGame == 0) {
            if (vex::gs.demoMode == 1)
                ++tally_.demoGames;
            else if (vex::gs.playerCount == 2)
                ++tally_.twoPlayerGames;
            else
                ++tally_.onePlayerGames;
        }
        lastNewGame_ = vex::gs.newGame;
        if (now >= nextSample_) {
            sample(now);
            // Adding the step to the planned time, not to `now`, keeps a late sample from shifting
            // the later ones.
            nextSample_ += sampleEvery_;
        }
        feed_.service(machine, now);
    }
    GameTime nextInputTime(GameTime now) override {
        // Sampling has to take part here, or a sample would wait for the next input event.
        GameTime next = std::min(feed_.nextEventTime(), nextSample_);
        // The answer stays later than `now` even when an event or sample is already due.
        return next <= now ? now + 1 : next;
    }
    void sample(GameTime now) {
        MemorySample s;
        s.gameHours = static_cast<double>(now) / kNanosPerSecond / 3600.0;
        s.rss_kib = statusField_kib("VmRSS");
        const struct mallinfo2 heap = mallinfo2();
        // Large blocks are mapped on their own and counted apart.
        s.heapInUse_kib = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
        tally_.samples.push_back(s);
    }

  private:
    vex::hosts::InputFeed& feed_;
    GameTime sampleEvery_;
    GameTime nextSample_;
    Tally& tally_;
    int lastNewGame_ = 0;
};

// One soak process; returns the summary line for the parent, or an empty string on failure.
std::string runOne(int index, std::uint64_t seed, double hours, const std::string& workDir) {
    // The adapter changes with each job and the speed with every third: job 4 gets adapter 1 and
    // speed 's', and nine jobs cover each pair once.
    const int adapter = index % 3;
    const char speed = "msf"[(index / 3) % 3];
    // The index keeps the runs, which share `workDir`, from writing the same file.
    const std::string settingsPath = workDir + "/soak_" + std::to_string(index) + ".dat";
    {
        std::string bytes = vex::settingsHeaderLine();
        bytes += std::string(16, ' ') + " " + std::to_string(adapter) + speed;
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the program starts.
        std::ofstream(settingsPath, std::ios::binary | std::ios::trunc) << bytes;
    }
    const double duration_s = hours * 3600.0;
    std::string error;
    auto script = vex::hosts::parseInputScript(vex::soak::randomPlayerScript(seed, duration_s),
                                               "soak", error);
    if (!script) {
        std::fprintf(stderr, "soak: generated script refused: %s\n", error.c_str());
        return "";
    }
    auto fonts = vex::platform::loadConsoleFonts("", error);
    if (!fonts) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return "";
    }

    vex::hosts::InputFeed feed;
    feed.setScript(std::move(*script));
    const GameTime runFor = static_cast<GameTime>(duration_s * kNanosPerSecond);
    feed.setRunFor(runFor);
    vex::platform::Machine machine(fonts->text8x16, fonts->graphics8x8);
    vex::bindMachine(&machine);
    vex::settingsFilePath = settingsPath;
    Tally tally;
    // Flat means: no growth from the first sample to the last; at most six samples a run,
    // one an hour in a long one.
    const GameTime sampleEvery = std::min<GameTime>(3600 * kNanosPerSecond, runFor / 6);
    SoakHost host(feed, sampleEvery, tally);
    machine.attachHost(&host);
    machine.setClockStart(12 * 3600);
    machine.setMousePresent(true);
    machine.setToneLogKept(false);  // as the program runs without --tone-log

    const auto wallStart = std::chrono::steady_clock::now();
    bool ranToTheEnd = false;
    // Running out of time arrives as an exception and is the one ending that counts as success; a
    // plain return from runProgram leaves the flag false.
    try {
        vex::runProgram();
    } catch (const vex::platform::ProgramExit& exit) {
        ranToTheEnd = exit.reason == vex::platform::ProgramExit::Reason::RunTimeReached;
    }
    // Taken however the program ended, so `samples` has at least one entry and front() and back()
    // below are valid.
    host.sample(machine.now());
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    vex::saveHighScore();
    vex::closeSettingsFile();
    // Host and machine are locals of this function, so both are detached before they are
    // destroyed.
    machine.attachHost(nullptr);
    vex::bindMachine(nullptr);

    const MemorySample& first = tally.samples.front();
    const MemorySample& last = tally.samples.back();
    std::printf(
        "soak %d: adapter %d speed %c seed %llu: %.2f game hours in %.1f s wall (%.0fx); games "
        "demo %d, one-player %d, two-player %d; RSS %ld -> %ld KiB, heap in use %ld -> %ld KiB "
        "(from %.2f h to %.2f h)\n",
        index, adapter, speed, static_cast<unsigned long long>(seed),
        static_cast<double>(machine.now()) / kNanosPerSecond / 3600.0, wall_s,
        static_cast<double>(machine.now()) / kNanosPerSecond / wall_s, tally.demoGames,
        tally.onePlayerGames, tally.twoPlayerGames, first.rss_kib, last.rss_kib,
        first.heapInUse_kib, last.heapInUse_kib, first.gameHours, last.gameHours);
    std::fflush(stdout);
    if (!ranToTheEnd) {
        std::fprintf(stderr, "soak %d: the program ended before its time\n", index);
        return "";
    }
    // A leak of one object per pass or per tone shows as far more than this over an hour.
    constexpr long kHeapSlack_kib = 256;
    constexpr long kRssSlack_kib = 2048;
    // Growth alone counts; a drop is negative and passes. From 5000 to 5256 KiB of heap is still
    // accepted, 5257 is not.
    if (last.heapInUse_kib - first.heapInUse_kib > kHeapSlack_kib ||
        last.rss_kib - first.rss_kib > kRssSlack_kib) {
        std::fprintf(stderr, "soak %d: memory grew during play\n", index);
        return "";
    }
    // The parent reads these three numbers back with sscanf. The text is never empty, which leaves
    // the empty string free to mean failure.
    std::ostringstream summary;
    summary << tally.demoGames << ' ' << tally.onePlayerGames << ' ' << tally.twoPlayerGames;
    return summary.str();
}

int usage() {
    std::fprintf(stderr, "usage: vex_soak [--hours H] [--jobs N] [--seed S] [--dir DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double hours = 12;
    int jobs = 6;
    std::uint64_t seed = 1;
    std::string workDir;  // a fresh one of our own unless given
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so a last argument standing alone is refused.
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        char* end = nullptr;
        if (arg == "--hours") {
            hours = std::strtod(value, &end);
        } else if (arg == "--jobs") {
            jobs = static_cast<int>(std::strtol(value, &end, 10));
        } else if (arg == "--seed") {
            seed = std::strtoull(value, &end, 10);
        } else if (arg == "--dir") {
            workDir = value;
            // A directory is taken whole, so `end` is set to its terminator to pass the check that
            // catches leftovers such as "12x" in the numbers.
            end = const_cast<char*>(value) + std::strlen(value);
        } else {
            return usage();
        }
        if (end == nullptr || *end != '\0') return usage();
    }
    // Written as a negation so that NaN, which strtod accepts, is refused too.
    if (!(hours > 0) || jobs < 1 || jobs > 64) return usage();
    std::string madeDir;
    if (workDir.empty()) {
        std::error_code error;
        // mkdtemp replaces the X's in place, so `pattern` afterwards holds the real name.
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "vex_soak-XXXXXX").string();
        if (error || ::mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "soak: cannot make a directory for the settings files\n");
            return 1;
        }
        // `madeDir` stays empty for a directory given with --dir, and the clean-up at the end then
        // leaves that one alone.
        workDir = madeDir = pattern;
    }

    struct Child {
        pid_t pid;
        int readFd;
    };
    std::vector<Child> children;
    for (int j = 0; j < jobs; ++j) {
        int fds[2];
        if (::pipe(fds) != 0) return 1;
        // Text still buffered would be copied into the child and could be printed twice.
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // The hours are the total for all jobs: 12 hours over 6 jobs make 2 each. Seeds count
            // up from the given one.
            const std::string summary =
                runOne(j, seed + static_cast<std::uint64_t>(j), hours / jobs, workDir);
            if (!summary.empty() && ::write(fds[1], summary.data(), summary.size()) < 0) _exit(1);
            // Leaves without running the exit handlers or flushing the stdio buffers inherited
            // from the parent; runOne has flushed its own report.
            _exit(summary.empty() ? 1 : 0);
        }
        ::close(fds[1]);
        children.push_back({pid, fds[0]});
    }
    bool ok = true;
    int demo = 0, one = 0, two = 0;
    for (const Child& child : children) {
        char buffer[128] = {};
        // Waits until this child writes or ends. The parent closed its copy of the write end, so a
        // child that dies silently gives 0 here, which counts as a failure. Runs that finish out
        // of turn are not held up, as their few bytes wait in the pipe.
        const ssize_t n = ::read(child.readFd, buffer, sizeof buffer - 1);
        ::close(child.readFd);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0) {
            std::fprintf(stderr, "soak: a run failed (status %d)\n", status);
            ok = false;
            continue;
        }
        int d = 0, o = 0, t = 0;
        if (std::sscanf(buffer, "%d %d %d", &d, &o, &t) == 3) {
            demo += d;
            one += o;
            two += t;
        }
    }
    std::printf("soak: %.2f game hours in %d runs; games demo %d, one-player %d, two-player %d\n",
                hours, jobs, demo, one, two);
    // Judged on the sum of all runs, and skipped after a failure, since a failed run's counts are
    // missing from it.
    if (ok && (demo == 0 || one == 0 || two == 0)) {
        std::fprintf(stderr, "soak: the random player missed a kind of game\n");
        ok = false;
    }
    if (!madeDir.empty()) {
        std::error_code error;
        std::filesystem::remove_all(madeDir, error);
    }
    std::puts(ok ? "soak: passed" : "soak: FAILED");
    return ok ? 0 : 1;
}
