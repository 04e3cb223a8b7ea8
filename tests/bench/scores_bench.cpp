// SPDX-License-Identifier: GPL-3.0-or-later
// The scores server under a bounded load on 127.0.0.1: verified submissions of 5-minute
// one-player replays per second with their latency, reads of a board's top 100 while those go
// on, and the server's peak memory; on SQLite and on PostgreSQL. Prints Markdown table rows.
// Usage: scores_bench [REPLAYS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "scores/scores_fixture.h"

namespace {

using namespace vex::test;
using Clock = std::chrono::steady_clock;

// Takes its own copy to sort, so the caller's list keeps its order. The index is rounded down: of
// 10 values, p = 0.99 gives 8.91, so index 8, the second largest. An empty list gives 0, which
// keeps a run without samples printable.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

// Compares the first word of each line with the key and skips the rest of the line. Gives 0 when
// the process is gone or the key never turns up, so it has to be called while the server still
// runs.
long peakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(256, '\n');
    }
    return 0;
}

// Runs the submissions with readers beside them, then readers alone, then reads the memory peak,
// all against one fresh server. The threads hold references to these locals, so each group is
// joined before its results are used.
void measure(ScoresStore::Kind kind, const std::vector<std::string>& replays) {
    ScoresStore store(kind);
    auto args = store.serverArgs();
    args.insert(args.end(), {"--rate", "0"});
    ScoresServer server(args);
    // The library may report 0 when it can't tell the number of cores; counting that as 1 still
    // leaves two senders.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    // Guards the shared latency lists. Each thread gathers into a list of its own and merges once
    // at its end, so waiting for the lock never falls inside a timed request.
    std::mutex mutex;
    std::vector<double> submitMs;
    std::vector<double> readMs;
    std::atomic<std::size_t> next{0};
    std::atomic<int> accepted{0};

    // Enough senders to keep every verifier busy.
    std::vector<std::thread> senders;
    const auto start = Clock::now();
    for (unsigned s = 0; s < 2 * cores; ++s) {
        senders.emplace_back([&] {
            auto client = server.client();
            std::vector<double> mine;
            // The atomic increment hands each replay to exactly one sender. Every sender draws one
            // index past the end before it stops: 600 replays and 8 senders leave the counter at
            // 608.
            for (std::size_t i; (i = next++) < replays.size();) {
                const auto t0 = Clock::now();
                const Reply r = submit(*client, replays[i], "Bench");
                // Noted before the status is looked at, so refused submissions count in the
                // percentiles though not in the accepted rate.
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (r.status == 201) {
                    ++accepted;
                } else {
                    std::fprintf(stderr, "scores_bench: %d %s", r.status, r.text.c_str());
                }
            }
            std::lock_guard lock(mutex);
            submitMs.insert(submitMs.end(), mine.begin(), mine.end());
        });
    }
    // Readers of the top 100 while `reading` holds; their latencies go to `into`.
    std::atomic<bool> reading{true};
    const auto startReaders = [&](std::vector<double>& into) {
        std::vector<std::thread> readers;
        for (int r = 0; r < 4; ++r) {
            readers.emplace_back([&] {
                auto client = server.client();
                std::vector<double> mine;
                while (reading) {
                    const auto t0 = Clock::now();
                    const auto result = client->Get("/api/boards/vga-medium-1p?limit=100");
                    // A failed read leaves no sample, so the size of the list is the number of
                    // good reads.
                    if (!result || result->status != 200) continue;
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                }
                std::lock_guard lock(mutex);
                into.insert(into.end(), mine.begin(), mine.end());
            });
        }
        return readers;
    };
    auto readers = startReaders(readMs);
    for (auto& t : senders) t.join();
    // The span ends with the last submission's answer; the readers are stopped only afterwards, so
    // they load the server throughout.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    reading = false;
    for (auto& t : readers) t.join();

    // The same reads with nothing else going on, for comparison.
    std::vector<double> quietMs;
    // Has to be set again before the new readers start, or they would leave their loop at once.
    reading = true;
    readers = startReaders(quietMs);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    reading = false;
    for (auto& t : readers) t.join();

    const std::string name = storeName(kind);
    std::printf(
        "| verified submissions, 5-minute one-player replays, %s (%d of %zu accepted) | "
        "%.0f /s, p50 %.0f ms, p99 %.0f ms | >= 150 /s |\n",
        name.c_str(), accepted.load(), replays.size(), accepted / seconds,
        percentile(submitMs, 0.5), percentile(submitMs, 0.99));
    std::printf(
        "| board reads, top 100, during those submissions, %s | %.0f /s, p99 %.2f ms | "
        ">= 2000 /s, p99 <= 10 ms |\n",
        name.c_str(), static_cast<double>(readMs.size()) / seconds, percentile(readMs, 0.99));
    std::printf("| board reads, top 100, no submissions, %s | %.0f /s, p99 %.2f ms | |\n",
                name.c_str(), static_cast<double>(quietMs.size()) / 2, percentile(quietMs, 0.99));
    std::printf("| peak memory of the server under that load, %s | %.1f MiB | |\n", name.c_str(),
                static_cast<double>(peakKiB(server.pid())) / 1024);
    // Puts this store's rows out before the next store is measured.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::stoul(argv[1]) : 600;
    // Recorded beforehand, in parallel: recording costs what verifying does.
    std::vector<std::string> replays(count);
    std::vector<std::thread> recorders;
    std::atomic<std::size_t> next{0};
    // The list already has its full size and each index is drawn once, so the recorders write to
    // separate slots without a lock.
    for (unsigned r = 0; r < std::max(1u, std::thread::hardware_concurrency()); ++r) {
        recorders.emplace_back([&] {
            for (std::size_t i; (i = next++) < count;) {
                replays[i] = recordReplay(static_cast<int>(i), 300);
            }
        });
    }
    for (auto& t : recorders) t.join();
    measure(ScoresStore::Kind::Sqlite, replays);
    measure(ScoresStore::Kind::Postgres, replays);
}
