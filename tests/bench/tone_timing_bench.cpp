// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window run's tones were heard: tone_timing_bench STREAM AUDIO_LOG TONE_LOG prints
// "timed missing late median_ms latest_ms onset_error_ms on_time_error_ms target_ms" on one
// line.
#include <cstdio>

#include "support/tone_timing.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tone_timing_bench STREAM AUDIO_LOG TONE_LOG\n");
        return 2;
    }
    const vex::test::ToneTiming timing = vex::test::measureToneTiming(argv[1], argv[2], argv[3]);
    if (!timing.problem.empty()) {
        std::fprintf(stderr, "tone_timing_bench: %s\n", timing.problem.c_str());
        return 1;
    }
    std::printf("%d %d %d %.3f %.3f %.3f %.3f %.3f\n", timing.timed, timing.missing, timing.late,
                timing.median_ms, timing.latest_ms, timing.onsetError_ms, timing.onTimeError_ms,
                timing.target_ms);
    return 0;
}
