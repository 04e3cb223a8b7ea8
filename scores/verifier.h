// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vex::scores {

// What one verifying run may cost. The replay is untrusted: its run is a child process with
// these limits, and killed when it passes any of them.
struct VerifyLimits {
    int cpuSeconds = 20;                    // whole seconds, as the kernel counts them
    std::chrono::milliseconds wall{40000};  // from start to end
    std::size_t memoryBytes = std::size_t{512} << 20;
    std::size_t outputBytes = 64 << 10;
};

struct VerifyOutcome {
    enum class Kind {
        Verified,   // the replay played to its footer
        Mismatch,   // a footer field differs; report holds first_difference
        NotReplay,  // the program refused it as a replay
        Refused,    // the run passed a limit (too long, too much memory or output)
        Broken,     // the program could not be run or answered nonsense: the server's fault
    };
    Kind kind = Kind::Broken;
    nlohmann::json report;  // the program's answer, when it gave one
    std::string problem;    // one line for Refused and Broken
};

// Runs `PROGRAM --verify FILE` for a replay, at most `slots` at a time; callers beyond that
// wait for a free slot.
class Verifier {
  public:
    Verifier(std::string program, int slots, VerifyLimits limits);

    VerifyOutcome verify(std::string_view replay);
    int slots() const { return slots_; }

  private:
    VerifyOutcome runChild(std::string_view replay) const;

    std::string program_;
    int slots_;
    VerifyLimits limits_;
    std::mutex mutex_;
    std::condition_variable freed_;
    int busy_ = 0;
};

}  // namespace vex::scores
