// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window's tones are heard: through SDL's disk audio driver, each tone that follows
// silence must start one fixed latency after its moment in game time, a latency of at most
// 20 ms from the callback that hands its first sample over; and --mute must be undone by F10.
#include "support/tone_timing.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "game/settings/settings_file.h"
#include "platform/game_time.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/sound_server.h"
#include "support/virtual_display.h"

namespace vex::test {
namespace {

class WindowSound : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display_.name().empty()) GTEST_SKIP() << "no Xvfb (make test installs it)";
    }
    // Through SDL's disk driver unless `env` says otherwise.
    RunResult runWindow(const fs::path& dir, const std::vector<std::string>& extra,
                        const std::vector<std::pair<std::string, std::string>>& env = {}) const {
        writeFile(dir / "vexaron.dat",
                  settingsHeaderLine() + "     0" + std::string(10, ' ') + " 2m");
        // A game with the march's ticks, two shots and their sweeps.
        writeFile(dir / "input.txt",
                  "clock 12:00:00\n0.5 tap enter\n2 tap 1\n4 tap space\n6 tap space\n9 quit\n");
        std::vector<std::string> args = {"--no-mouse",  "--input",    "input.txt", "--settings",
                                         "vexaron.dat", "--tone-log", "tones.csv"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::pair<std::string, std::string>> environment = {
            {"DISPLAY", display_.name()},
            {"SDL_VIDEODRIVER", "x11"},
            {"SDL_AUDIODRIVER", "disk"},
            {"SDL_DISKAUDIOFILE", (dir / "audio.raw").string()},
            {"VEXARON_AUDIO_LOG", (dir / "audio.log").string()}};
        environment.insert(environment.end(), env.begin(), env.end());
        return runGame({args, environment, dir, false});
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
    EXPECT_LE(timing.target_ms, 20.0);
    EXPECT_LE(timing.median_ms, 20.0);
    // Exactly placed when in time; on a busy machine, a tone that reached the device late
    // (or whose moment fell between two late callbacks) is heard at its first chance.
    EXPECT_LE(timing.onTimeError_ms, 1.0);
    EXPECT_LE(timing.lateAfterChance_ms, 1.0);
    EXPECT_LT(timing.late, timing.timed);
}

// The same through a sound server, as most desktops have one: the window's own stream of it
// (SDL_AUDIODRIVER unset), heard at the server's sink.
TEST_F(WindowSound, ThroughASoundServerEveryToneKeepsOneFixedLatency) {
    SoundServer sound;
    if (sound.address().empty()) GTEST_SKIP() << "no pulseaudio (make test installs it)";
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    SinkRecording recording(sound, (dir / "heard.raw").string());
    if (!recording.started()) GTEST_SKIP() << "no parec (pulseaudio-utils)";
    const RunResult run =
        runWindow(dir, {}, {{"SDL_AUDIODRIVER", ""}, {"PULSE_SERVER", sound.address()}});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last tones' way out
    recording.stop();
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    EXPECT_EQ(run.errorText, "");
    const ServerToneTiming heard =
        measureServerToneTiming((dir / "heard.raw").string(), 48000, (dir / "audio.log").string(),
                                (dir / "tones.csv").string());
    const ToneTiming& timing = heard.timing;
    ASSERT_EQ(timing.problem, "");
    std::printf(
        "tones at the sink: %d after silence (%d not heard, %d late, %d early), error "
        "%.3f to %.3f ms, %.3f ms of the tones on time; the sink's clock %+.0f ppm\n",
        timing.timed, timing.missing, timing.late, heard.early, timing.earliest_ms,
        timing.latest_ms, timing.onTimeError_ms, heard.drift_ppm);
    EXPECT_GT(timing.timed, 20) << "the march ticks alone are more";
    EXPECT_EQ(timing.missing, 0);
    EXPECT_EQ(heard.early, 0);
    EXPECT_LE(timing.onTimeError_ms, 1.0);
    // A busy machine may make a few late, never most.
    EXPECT_LT(timing.late * 4, timing.timed);
}

// On the title screen nothing sounds: the stream rests, corked, so that the window's sound
// thread sleeps, as the server itself tells.
TEST_F(WindowSound, ThroughASoundServerTheStreamRestsWhileNothingSounds) {
    SoundServer sound;
    if (sound.address().empty()) GTEST_SKIP() << "no pulseaudio (make test installs it)";
    if (::access("/usr/bin/pactl", X_OK) != 0) GTEST_SKIP() << "no pactl (pulseaudio-utils)";
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    writeFile(dir / "vexaron.dat", settingsHeaderLine() + "     0" + std::string(10, ' ') + " 2m");
    writeFile(dir / "input.txt", "clock 12:00:00\n4 quit\n");
    std::string streams;
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        const std::string command = "pactl --server=" + sound.address() + " list sink-inputs";
        if (FILE* pactl = ::popen(command.c_str(), "r")) {
            char chunk[4096];
            for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pactl)) > 0;)
                streams.append(chunk, n);
            ::pclose(pactl);
        }
    });
    const RunResult run =
        runGame({{"--no-mouse", "--input", "input.txt", "--settings", "vexaron.dat"},
                 {{"DISPLAY", display_.name()},
                  {"SDL_VIDEODRIVER", "x11"},
                  {"PULSE_SERVER", sound.address()}},
                 dir,
                 false});
    asker.join();
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    EXPECT_EQ(run.errorText, "");
    ASSERT_NE(streams.find("application.name = \"VEXARON\""), std::string::npos) << streams;
    EXPECT_NE(streams.find("Corked: yes"), std::string::npos) << streams;
}

double steadyNow_ns() {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// A key pressed on the virtual display, as the player would.
bool pressKey(const std::string& display, const char* key) {
    const std::string env = "DISPLAY=" + display;
    char* const argv[] = {const_cast<char*>("xdotool"), const_cast<char*>("key"),
                          const_cast<char*>(key), nullptr};
    char* const envp[] = {const_cast<char*>(env.c_str()), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, "/usr/bin/xdotool", nullptr, nullptr, argv, envp) != 0) return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(WindowSound, MutedRunsSilentUntilF10) {
    if (::access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "no xdotool (make test installs it)";
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    double before = 0, after = 0;
    bool pressed = false;
    std::thread player([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5000));
        before = steadyNow_ns();
        pressed = pressKey(display_.name(), "F10");
        after = steadyNow_ns();
    });
    const RunResult run = runWindow(dir, {"--mute"});
    player.join();
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    EXPECT_EQ(run.errorText, "");
    ASSERT_TRUE(pressed);

    HeardStream stream;
    std::string problem;
    ASSERT_TRUE(stream.load((dir / "audio.raw").string(), (dir / "audio.log").string(), problem))
        << problem;
    // Tones were asked for before the key: the march ran from 2 s.
    const std::string tones = readFile(dir / "tones.csv");
    ASSERT_NE(tones.find('\n'), tones.rfind('\n')) << "no tones at all";
    const std::string firstLine = tones.substr(tones.find('\n') + 1);  // after the heading
    const double firstTone = stream.momentOf(
        platform::secondsToGameTime(std::stod(firstLine.substr(firstLine.find(',') + 1))));
    ASSERT_LT(firstTone, before - 1e9);
    const long pressedAt = stream.sampleAt(before);
    const long heardAt = stream.sampleAt(after + 50e6);
    const std::vector<float>& samples = stream.samples();
    long loudBefore = 0, loudAfter = 0;
    for (long i = stream.firstSample(); i < pressedAt; ++i) loudBefore += samples[i] != 0.0f;
    for (long i = heardAt; i < stream.endSample(); ++i) loudAfter += samples[i] != 0.0f;
    EXPECT_EQ(loudBefore, 0) << "sound while muted";
    EXPECT_GT(loudAfter, stream.rate() / 10) << "F10 brought no sound back";
}

}  // namespace
}  // namespace vex::test
