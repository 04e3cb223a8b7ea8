// Where the window's tones are heard: through SDL's disk audio driver, each tone that follows
// silence must start one fixed latency after its moment in game time, a latency of at most
// 20 ms from the callback that hands its first sample over.
#include "support/tone_timing.h"

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/virtual_display.h"

namespace vex::test {
namespace {

class WindowSound : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display_.name().empty()) GTEST_SKIP() << "no Xvfb (make test installs it)";
    }
    RunResult runWindow(const fs::path& dir, const std::vector<std::string>& extra) {
        writeFile(dir / "vexaron.dat",
                  settingsHeaderLine() + "     0" + std::string(10, ' ') + " 2m");
        // A game with the march's ticks, two shots and their sweeps.
        writeFile(dir / "input.txt",
                  "clock 12:00:00\n0.5 tap enter\n2 tap 1\n4 tap space\n6 tap space\n9 quit\n");
        std::vector<std::string> args = {"--no-mouse",  "--input",    "input.txt", "--settings",
                                         "vexaron.dat", "--tone-log", "tones.csv"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runGame({args,
                        {{"DISPLAY", display_.name()},
                         {"SDL_VIDEODRIVER", "x11"},
                         {"SDL_AUDIODRIVER", "disk"},
                         {"SDL_DISKAUDIOFILE", (dir / "audio.raw").string()},
                         {"VEXARON_AUDIO_LOG", (dir / "audio.log").string()}},
                        dir,
                        false});
    }
    VirtualDisplay display_;
};

TEST_F(WindowSound, EveryToneStartsOneFixedLatencyAfterItsMoment) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const RunResult run = runWindow(dir, {});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    const ToneTiming timing = measureToneTiming(
        (dir / "audio.raw").string(), (dir / "audio.log").string(), (dir / "tones.csv").string());
    std::printf("tone placement: %s\n", describe(timing).c_str());
    ASSERT_EQ(timing.problem, "");
    EXPECT_GT(timing.timed, 20) << "the march ticks alone are more";
    EXPECT_EQ(timing.missing, 0);
    EXPECT_LE(timing.onsetError_ms, 1.0);
    EXPECT_LE(timing.latest_ms, 20.0);
}

}  // namespace
}  // namespace vex::test
