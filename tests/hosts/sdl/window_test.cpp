// SPDX-License-Identifier: GPL-3.0-or-later
// The real window under a virtual X server, with SDL's disk audio driver capturing the
// stream: the window run must show what the headless run shows at the same game time and
// sound the fire sweep at the shots' times, as squares with nothing folded back between their
// harmonics.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "game/settings/settings_file.h"
#include "platform/game_time.h"
#include "support/program_run.h"
#include "support/sound_server.h"
#include "support/tone_analysis.h"
#include "support/tone_timing.h"
#include "support/virtual_display.h"
#include "support/x_tools.h"

namespace vex::test {
namespace {

constexpr int kRate = 48000;
const int kSweep_hz[6] = {900, 865, 830, 795, 760, 725};

// The base steps right under the formation, so the first shots hit. The clock line matters:
// the window otherwise starts at the time of day, and the game's pauses follow the clock.
constexpr const char* kScript =
    "clock 12:00:00\n"
    "0.5 tap enter\n"
    "2 tap 1\n"
    "5 press right\n"
    "5.4 release right\n"
    "6 tap space\n"
    "7.5 tap space\n"
    "9 tap space\n"
    "9.5 screenshot shot.png\n"
    "10.5 tap space\n"
    "12 quit\n";

struct Tone {
    double start_s;
    int frequency_hz;
};

std::vector<Tone> readToneLog(const fs::path& csv) {
    std::vector<Tone> tones;
    std::istringstream in(readFile(csv));
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        double requested = 0, start = 0, ticks = 0;
        int f = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf,%d,%lf", &requested, &start, &f, &ticks) == 4)
            tones.push_back({start, f});
    }
    return tones;
}

// Where every fire sweep begins in the tone log: six tones in a row, 900 down to 725.
std::vector<std::size_t> fireSweeps(const std::vector<Tone>& tones) {
    std::vector<std::size_t> firsts;
    for (std::size_t i = 0; i + 6 <= tones.size(); ++i) {
        bool sweep = true;
        for (int k = 0; k < 6; ++k) sweep = sweep && tones[i + k].frequency_hz == kSweep_hz[k];
        if (sweep) firsts.push_back(i);
    }
    return firsts;
}

// Whether a tone reached the sound device after the moment it was due to be heard (the game
// ran late on a busy machine): it is then heard at its first chance, not at its time.
bool reachedTheDeviceLate(const HeardStream& stream, double start_s) {
    const std::int64_t start = platform::secondsToGameTime(start_s);
    const double due = stream.momentOf(start) + stream.target_ns();
    return stream.firstHeardFrom(std::max(due, stream.arrivalOf(start))) > due;
}

constexpr double kToneLength_s = 0.2 / 18.2;  // 0.2 clock ticks

// Frequency of a stretch of the stream from its rising zero crossings, interpolated.
std::optional<double> crossingFrequency(const std::vector<float>& s, long from, long to) {
    if (from < 1 || to >= static_cast<long>(s.size())) return std::nullopt;
    double first = -1, last = -1;
    int count = 0;
    for (long i = from; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (count == 0) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 3) return std::nullopt;
    return (count - 1) * kRate / (last - first);
}

// Share of a stretch's energy at one frequency (Goertzel).
double energyShare(const std::vector<float>& s, long from, long to, double f) {
    if (from < 0 || to > static_cast<long>(s.size()) || to <= from) return 0;
    const double w = 2 * M_PI * f / kRate;
    double s1 = 0, s2 = 0, total = 0;
    for (long i = from; i < to; ++i) {
        const double s0 = s[i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += static_cast<double>(s[i]) * s[i];
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return total > 0 ? 2 * power / ((to - from) * total) : 0;
}

// How well the six tones fit when the sweep begins at sample `at`.
double sweepFit(const std::vector<float>& s, long at) {
    const long length = static_cast<long>(kToneLength_s * kRate);
    double fit = 0;
    for (int k = 0; k < 6; ++k) {
        const long from = at + k * length + length / 5;
        fit += energyShare(s, from, from + length * 3 / 5, kSweep_hz[k]);
    }
    return fit;
}

long bestSweepStart(const std::vector<float>& s, long from, long to) {
    long best = from;
    double bestFit = -1;
    for (long at = std::max(0L, from); at < to; at += 8) {
        const double fit = sweepFit(s, at);
        if (fit > bestFit) {
            bestFit = fit;
            best = at;
        }
    }
    return best;
}

// The levels of one tone's stretch of the stream, in dB of its fundamental: each odd
// harmonic below 18 kHz, and the strongest of what lies between them (folded-back aliases).
struct ToneLevels {
    std::vector<double> harmonics;  // 3rd, 5th, ...
    double between = 0;
};

ToneLevels toneLevels(const std::vector<float>& s, long from, long to, double f0) {
    constexpr int n = 1024;
    std::vector<float> frame(n, 0.0f);
    const long length = to - from;
    for (long i = 0; i < length && i < n; ++i) {
        // Blackman-Harris: its side lobes stay 90 dB down, far below what is measured.
        const double x = 2 * M_PI * i / (length - 1);
        const double w =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        frame[i] = static_cast<float>(s[from + i] * w);
    }
    const std::vector<double> power = powerSpectrum(frame);
    const double binHz = static_cast<double>(kRate) / n;
    auto peakNear = [&](double f) {
        const int centre = static_cast<int>(std::lround(f / binHz));
        double peak = 0;
        for (int k = std::max(0, centre - 2); k <= std::min(n / 2, centre + 2); ++k)
            peak = std::max(peak, power[k]);
        return peak;
    };
    const double fundamental = peakNear(f0);
    ToneLevels levels;
    for (int m = 3; m * f0 < 18000; m += 2)
        levels.harmonics.push_back(decibels(peakNear(m * f0) / fundamental));
    double between = 0;
    for (int k = 1; k <= n / 2; ++k) {
        const double f = k * binHz;
        const double odd = std::round((f / f0 - 1) / 2) * 2 + 1;  // the nearest odd harmonic
        if (std::abs(f - odd * f0) > 450.0) between = std::max(between, power[k]);
    }
    levels.between = decibels(between / fundamental);
    return levels;
}

class WindowRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display_.name().empty()) return;
        GTEST_SKIP() << "no Xvfb (make test installs it)";
    }
    // A host.conf of `text` under `dir`, and the environment of a window run that uses it.
    std::vector<std::pair<std::string, std::string>> withHostConf(const fs::path& dir,
                                                                  const std::string& text) const {
        fs::create_directories(dir / "config" / "vexaron");
        writeFile(dir / "config" / "vexaron" / "host.conf", text);
        return {{"DISPLAY", display_.name()},
                {"SDL_VIDEODRIVER", "x11"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"XDG_CONFIG_HOME", (dir / "config").string()}};
    }
    VirtualDisplay display_;
};

TEST_F(WindowRun, ShowsAndSoundsWhatTheHeadlessRunDoes) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string settings = settingsHeaderLine() + "     0" + std::string(10, ' ') + " 2m";
    writeFile(dir / "input.txt", kScript);

    fs::create_directories(dir / "headless");
    writeFile(dir / "headless" / "vexaron.dat", settings);
    const RunResult headless = runGame({{"--headless", "--no-mouse", "--input", "../input.txt",
                                         "--settings", "vexaron.dat", "--tone-log", "tones.csv"},
                                        {},
                                        dir / "headless",
                                        false});
    ASSERT_EQ(headless.exitStatus, 0) << headless.errorText;

    fs::create_directories(dir / "window");
    writeFile(dir / "window" / "vexaron.dat", settings);
    const fs::path audio = dir / "window" / "audio.raw";
    const RunResult window =
        runGame({{"--no-mouse", "--scale", "2", "--input", "../input.txt", "--settings",
                  "vexaron.dat", "--tone-log", "tones.csv"},
                 {{"DISPLAY", display_.name()},
                  {"SDL_VIDEODRIVER", "x11"},
                  {"SDL_AUDIODRIVER", "disk"},
                  {"SDL_DISKAUDIOFILE", audio.string()},
                  {"VEXARON_AUDIO_LOG", (dir / "window" / "audio.log").string()}},
                 dir / "window",
                 false});
    ASSERT_EQ(window.exitStatus, 0) << window.errorText;
    EXPECT_EQ(window.errorText, "");

    const std::string shown = readFile(dir / "window" / "shot.png");
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown == readFile(dir / "headless" / "shot.png"))
        << "the window's screen at 9.5 s differs from the headless run's";
    const std::vector<Tone> tones = readToneLog(dir / "headless" / "tones.csv");
    EXPECT_EQ(readFile(dir / "window" / "tones.csv"), readFile(dir / "headless" / "tones.csv"));
    bool hit = false;
    for (const Tone& t : tones) hit = hit || t.frequency_hz == 800;
    EXPECT_TRUE(hit) << "the script's shots hit nothing";

    HeardStream stream;
    std::string problem;
    ASSERT_TRUE(stream.load(audio.string(), (dir / "window" / "audio.log").string(), problem))
        << problem;
    const std::vector<float>& samples = stream.samples();
    ASSERT_GT(samples.size(), 4u * kRate);

    const std::vector<std::size_t> sweeps = fireSweeps(tones);
    ASSERT_EQ(sweeps.size(), 4u);
    const long length = static_cast<long>(kToneLength_s * kRate);
    std::vector<long> starts;
    for (std::size_t n = 0; n < sweeps.size(); ++n) {
        SCOPED_TRACE("shot " + std::to_string(n + 1));
        bool late = false;
        for (int k = 0; k < 6; ++k)
            late = late || reachedTheDeviceLate(stream, tones[sweeps[n] + k].start_s);
        if (late) {
            std::printf("shot %zu: a tone of its sweep reached the device late; not timed\n",
                        n + 1);
            continue;
        }
        // Where the stream was heard at the sweep's moment and the host's latency after it;
        // the fit of a sweep is only so sharp.
        const double moment =
            stream.momentOf(platform::secondsToGameTime(tones[sweeps[n]].start_s));
        const long expected = stream.sampleAt(moment + stream.target_ns());
        const long slack = kRate / 200;
        const long at = bestSweepStart(samples, expected - slack, expected + slack);
        std::printf("shot %zu: sweep %+.1f ms from its time, fit %.2f of 6\n", n + 1,
                    1000.0 * (at - expected) / kRate, sweepFit(samples, at));
        EXPECT_LT(std::abs(at - expected), slack);
        starts.push_back(at);
        for (int k = 0; k < 6; ++k) {
            const long from = at + k * length + length / 5;
            const auto f = crossingFrequency(samples, from, from + length * 3 / 5);
            ASSERT_TRUE(f.has_value()) << "silence where tone " << k + 1 << " should be";
            EXPECT_NEAR(*f, kSweep_hz[k], 12.0) << "tone " << k + 1;
        }
    }
    ASSERT_FALSE(starts.empty()) << "every sweep reached the device late";
    // Each fire tone, away from its neighbours: a square's harmonics, and nothing between them.
    double worstBetween = -300;
    for (std::size_t n = 0; n < starts.size(); ++n) {
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE("shot " + std::to_string(n + 1) + " tone " + std::to_string(k + 1));
            const long from = starts[n] + k * length + kRate / 1000;
            const ToneLevels levels = toneLevels(
                samples, from, starts[n] + (k + 1) * length - kRate / 1000, kSweep_hz[k]);
            for (std::size_t h = 0; h < levels.harmonics.size(); ++h) {
                const int m = 3 + 2 * static_cast<int>(h);
                EXPECT_NEAR(levels.harmonics[h], 20 * std::log10(1.0 / m), 1.5) << "harmonic " << m;
            }
            EXPECT_LT(levels.between, -40.0);
            worstBetween = std::max(worstBetween, levels.between);
        }
    }
    std::printf("fire tones: strongest alias %.1f dB of the fundamental\n", worstBetween);
}

TEST_F(WindowRun, NoAudioDeviceIsOneLineAndASilentGame) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    writeFile(dir / "input.txt", "0.5 tap enter\n1.5 quit\n");
    const RunResult run = runGame({{"--input", "input.txt", "--settings", "vexaron.dat"},
                                   {{"DISPLAY", display_.name()},
                                    {"SDL_VIDEODRIVER", "x11"},
                                    {"SDL_AUDIODRIVER", "no-such-driver"}},
                                   dir,
                                   false});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errorLines(), 1) << run.errorText;
    EXPECT_NE(run.errorText.find("audio"), std::string::npos) << run.errorText;
}

// The game speed kept in host.conf reaches the game as the number the command line takes: the
// window's game plays as the headless run given that number, not as the one without.
TEST_F(WindowRun, TheGameSpeedOfHostConfIsTheBusyLoopNumber) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string settings = settingsHeaderLine() + "     0" + std::string(10, ' ') + " 2m";
    writeFile(dir / "input.txt",
              "clock 12:00:00\n0.5 tap enter\n2 tap 1\n4 dump dump.txt\n4.2 quit\n");
    auto play = [&](const std::string& name, std::vector<std::string> args,
                    std::vector<std::pair<std::string, std::string>> environment) {
        fs::create_directories(dir / name);
        writeFile(dir / name / "vexaron.dat", settings);
        args.insert(args.end(),
                    {"--no-mouse", "--input", "../input.txt", "--settings", "vexaron.dat"});
        const RunResult run = runGame({args, environment, dir / name, false});
        EXPECT_EQ(run.exitStatus, 0) << name << ": " << run.errorText;
        return readFile(dir / name / "dump.txt");
    };
    const std::string window =
        play("window", {}, withHostConf(dir / "window", "game-speed = slowest\n"));
    const std::string slowed = play("slowed", {"--headless", "4000"}, {});
    const std::string normal = play("normal", {"--headless"}, {});
    ASSERT_FALSE(window.empty());
    // Screenfuls of hex: only whether they match is worth showing.
    EXPECT_TRUE(window == slowed) << "the window's game is not the one given 4000";
    EXPECT_TRUE(window != normal) << "the window's game is not slowed";
}

// The command line sets up one run: it is never written to host.conf, which keeps its bad line
// and its unknown key as they were.
TEST_F(WindowRun, CommandLineOptionsAreForThisRunOnly) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const fs::path conf = dir / "config" / "vexaron" / "host.conf";
    const std::string remembered =
        "window-width = 800\nwindow-height = 600\nvolume = 50\nnot a setting\ntheme = green\n";
    const auto environment = withHostConf(dir, remembered);
    const std::vector<std::vector<std::string>> runs = {
        {"--fullscreen", "--scale", "2", "--volume", "30", "--scaling", "stretch", "--no-mouse"},
        {"--windowed", "--scale", "1", "--volume", "0", "--mute"},
    };
    for (std::vector<std::string> args : runs) {
        SCOPED_TRACE(args.front());
        args.insert(args.end(), {"--run-for", "1", "--settings", "vexaron.dat"});
        const RunResult run = runGame({args, environment, dir, false});
        EXPECT_EQ(run.exitStatus, 0) << run.errorText;
        EXPECT_EQ(run.errorText,
                  "vexaron: " + conf.string() + ":4: not a 'key = value' line (line skipped)\n");
        EXPECT_EQ(readFile(conf), remembered);
    }
}

// What the player changes in the window, here F9 and a new size, is what host.conf keeps; the
// command line's --scale is not.
TEST_F(WindowRun, WhatThePlayerChangesIsRemembered) {
    if (::access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "no xdotool (make test installs it)";
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const fs::path conf = dir / "config" / "vexaron" / "host.conf";
    GameProcess game({{"--scale", "2", "--run-for", "5", "--settings", "vexaron.dat"},
                      withHostConf(dir,
                                   "window-width = 800\nwindow-height = 600\nvolume = 50\n"
                                   "theme = green\n"),
                      dir,
                      false});
    // The player: the volume one step down, the window made 700 by 500.
    EXPECT_TRUE(
        runTool(display_.name(), {"xdotool", "search", "--sync", "--name", "VEXARON", "windowfocus",
                                  "--sync", "key", "F9", "windowsize", "700", "500"}))
        << "the window never showed, or xdotool failed";
    const RunResult run = game.wait();
    EXPECT_EQ(run.exitStatus, 0) << run.errorText;
    const std::string kept = readFile(conf);
    EXPECT_NE(kept.find("volume = 40\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("window-width = 700\nwindow-height = 500\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("theme = green\n"), std::string::npos) << kept;
}

// A save that fails is a failed run: host.conf in a folder the player cannot write, and the
// settings file deleted in the middle of the run from a folder made read-only meanwhile.
TEST_F(WindowRun, ALostSaveFailsTheRun) {
    if (::access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "no xdotool (make test installs it)";
    std::string why;
    if (::geteuid() == 0 && binaryForNobody(why).empty())
        GTEST_SKIP() << "these runs are user nobody's, and " << why;
    const struct {
        const char* what;
        const char* complaint;
    } cases[] = {
        {"host.conf", "cannot save the window preferences"},
        {"settings", "cannot use settings file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchDir scratch;
        const fs::path& dir = scratch.path();
        const fs::path folder = dir / "config" / "vexaron";
        const auto environment = withHostConf(dir, "volume = 50\n");
        fs::create_directories(dir / "saved");
        for (const fs::path& path :
             {dir, dir / "config", folder, folder / "host.conf", dir / "saved"})
            giveToNobody(path);
        const fs::path settings = dir / "saved" / "vexaron.dat";
        const bool hostConf = std::string(c.what) == "host.conf";
        if (hostConf) fs::permissions(folder, fs::perms(0555));
        GameProcess game(
            {{"--run-for", "4", "--settings", settings.string()}, environment, dir, true});
        // The player turns the volume down, which host.conf is to keep.
        EXPECT_TRUE(runTool(display_.name(), {"xdotool", "search", "--sync", "--name", "VEXARON",
                                              "windowfocus", "--sync", "key", "F9"}))
            << "the window never showed";
        if (!hostConf) {
            fs::remove(settings);
            fs::permissions(dir / "saved", fs::perms(0555));
        }
        const RunResult run = game.wait();
        EXPECT_EQ(run.exitStatus, 1) << run.errorText;
        EXPECT_NE(run.errorText.find(c.complaint), std::string::npos) << run.errorText;
        fs::permissions(folder, fs::perms(0755));
        fs::permissions(dir / "saved", fs::perms(0755));
    }
}

class WindowOnScreen : public WindowRun {
  protected:
    void SetUp() override {
        WindowRun::SetUp();
        if (IsSkipped()) return;
        for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/xwd"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << "no " << tool << " (make test installs it)";
    }
    // The window run with `hostConf`, its window found; the id is empty when it never showed.
    std::string openWindow(const fs::path& dir, const std::string& hostConf,
                           std::optional<GameProcess>& game,
                           std::vector<std::pair<std::string, std::string>> env = {}) {
        writeFile(dir / "vexaron.dat",
                  settingsHeaderLine() + "     0" + std::string(10, ' ') + " 2m");
        auto environment = withHostConf(dir, hostConf);
        environment.insert(environment.end(), env.begin(), env.end());
        game.emplace(RunRequest{{"--run-for", "6", "--no-mouse", "--settings", "vexaron.dat"},
                                environment,
                                dir,
                                false});
        std::string id =
            toolOutput(display_.name(), {"xdotool", "search", "--sync", "--name", "VEXARON"});
        return id.substr(0, id.find('\n'));
    }
    // The window's pixels as xwd dumps them, header and all.
    std::string windowImage(const std::string& id) {
        return toolOutput(display_.name(), {"xwd", "-silent", "-id", id});
    }
};

// The shared memory segments process `pid` made that are still there.
int segmentsMadeBy(pid_t pid) {
    std::istringstream table(readFile("/proc/sysvipc/shm"));
    std::string line;
    std::getline(table, line);  // the heading
    int count = 0;
    while (std::getline(table, line)) {
        long key = 0, id = 0, perms = 0, size = 0, creator = 0;
        std::istringstream(line) >> key >> id >> perms >> size >> creator;
        if (creator == pid) ++count;
    }
    return count;
}

// The window's own present shows the picture SDL's does, in a window the size host.conf gave
// and in one capped to the display; and every segment of shared memory a run made is gone
// when it ends.
TEST_F(WindowOnScreen, OurPresentShowsWhatSdlsDoesAndLeavesNoSharedMemory) {
    for (const char* size : {"window-width = 640\nwindow-height = 480\n",
                             "window-width = 5000\nwindow-height = 4000\n"}) {
        SCOPED_TRACE(size);
        std::optional<hosts::RgbImage> pictures[2];
        for (int sdls = 0; sdls < 2; ++sdls) {
            const ScratchDir scratch;
            std::optional<GameProcess> game;
            const std::string id = openWindow(scratch.path(), size, game,
                                              {{"VEXARON_SDL_PRESENT", sdls != 0 ? "1" : ""}});
            ASSERT_FALSE(id.empty());
            const pid_t pid = game->pid();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            pictures[sdls] = xwdPicture(windowImage(id));
            game->signal(SIGTERM);
            game->wait();
            ASSERT_TRUE(pictures[sdls].has_value());
            int left = segmentsMadeBy(pid);
            for (int waited = 0; left > 0 && waited < 2000; waited += 50) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                left = segmentsMadeBy(pid);
            }
            EXPECT_EQ(left, 0) << (sdls != 0 ? "SDL's present" : "our present");
        }
        EXPECT_EQ(pictures[0]->width, pictures[1]->width);
        EXPECT_EQ(pictures[0]->height, pictures[1]->height);
        EXPECT_NE(std::count(pictures[0]->rgb.begin(), pictures[0]->rgb.end(), 0),
                  static_cast<long>(pictures[0]->rgb.size()))
            << "nothing drawn";
        EXPECT_TRUE(pictures[0]->rgb == pictures[1]->rgb);
    }
}

// host.conf written on a larger display: the window opens within this one.
TEST_F(WindowOnScreen, SizeFromHostConfIsCappedToTheDisplay) {
    const ScratchDir scratch;
    std::optional<GameProcess> game;
    const std::string id =
        openWindow(scratch.path(), "window-width = 5000\nwindow-height = 4000\n", game);
    ASSERT_FALSE(id.empty());
    const std::string geometry = toolOutput(display_.name(), {"xdotool", "getwindowgeometry", id});
    int width = 0, height = 0;
    const std::size_t at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height), 2);
    EXPECT_GE(width, 64);
    EXPECT_LE(width, 1280);
    EXPECT_GE(height, 64);
    EXPECT_LE(height, 1024);
    EXPECT_EQ(game->wait().exitStatus, 0);
}

// A place kept in host.conf is where the window opens, unless no display would show it (a
// monitor since unplugged): then it comes back onto the display.
TEST_F(WindowOnScreen, APlaceOffEveryDisplayComesBackOntoOne) {
    const struct {
        const char* hostConf;
        int x, y;  // where the window must be; -1: anywhere on the display
    } cases[] = {
        {"window-x = 100\nwindow-y = 50\n", 100, 50},
        {"window-x = 30000\nwindow-y = 200\n", -1, -1},
        {"window-x = -5000\nwindow-y = -5000\n", -1, -1},
        {"window-x = 1270\nwindow-y = 1020\n", -1, -1},  // a few pixels only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostConf);
        const ScratchDir scratch;
        std::optional<GameProcess> game;
        const std::string id =
            openWindow(scratch.path(),
                       std::string("window-width = 640\nwindow-height = 480\n") + c.hostConf, game);
        ASSERT_FALSE(id.empty());
        const std::string geometry =
            toolOutput(display_.name(), {"xdotool", "getwindowgeometry", id});
        int x = 0, y = 0;
        const std::size_t at = geometry.find("Position: ");
        ASSERT_NE(at, std::string::npos) << geometry;
        ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &x, &y), 2) << geometry;
        if (c.x >= 0) {
            EXPECT_EQ(x, c.x) << geometry;
            EXPECT_EQ(y, c.y) << geometry;
        } else {
            EXPECT_GE(x, 0) << geometry;
            EXPECT_LE(x + 640, 1280) << geometry;
            EXPECT_GE(y, 0) << geometry;
            EXPECT_LE(y + 480, 1024) << geometry;
        }
        game->signal(SIGTERM);
        game->wait();
    }
}

// Without a window manager Alt+Enter cannot make the window fullscreen: the picture must stay
// drawn for the window as it is, not for the whole display and cut off.
TEST_F(WindowOnScreen, FullscreenRefusedKeepsThePictureWhole) {
    const ScratchDir scratch;
    std::optional<GameProcess> game;
    const std::string id =
        openWindow(scratch.path(), "window-width = 800\nwindow-height = 600\n", game);
    ASSERT_FALSE(id.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string before = windowImage(id);
    toolOutput(display_.name(), {"xdotool", "key", "--window", id, "alt+Return"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::string after = windowImage(id);
    ASSERT_GT(before.size(), 800u * 600u);
    EXPECT_NE(before.find_first_not_of('\0', before.size() / 2), std::string::npos)
        << "nothing drawn";
    EXPECT_TRUE(before == after) << "the picture changed when fullscreen was refused";
    EXPECT_EQ(game->wait().exitStatus, 0);
}

// Alt+Enter twice with no window manager to grant fullscreen: SDL takes the window to have had
// the display's size meanwhile, but host.conf keeps the size it really had (here it has nothing
// new to keep, and is left as it was).
TEST_F(WindowOnScreen, FullscreenRefusedTwiceKeepsTheRealSize) {
    const ScratchDir scratch;
    std::optional<GameProcess> game;
    const std::string id =
        openWindow(scratch.path(), "window-width = 960\nwindow-height = 720\n", game);
    ASSERT_FALSE(id.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int press = 0; press < 2; ++press) {
        toolOutput(display_.name(), {"xdotool", "key", "--window", id, "alt+Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    EXPECT_EQ(game->wait().exitStatus, 0);
    const std::string kept = readFile(scratch.path() / "config" / "vexaron" / "host.conf");
    EXPECT_NE(kept.find("window-width = 960\nwindow-height = 720\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("fullscreen = on"), std::string::npos) << kept;
}

// A window run ended by a signal in the middle of a game (SIGHUP: its terminal closed): the new
// high score is on disk, and the exit status says which signal it was.
class WindowRunSignal : public WindowRun, public ::testing::WithParamInterface<int> {};

// A window game that shoots from 4 s on; its script dumps the screen at 14.5 s, in play.
void writePlayingScript(const fs::path& dir) {
    writeFile(dir / "vexaron.dat", settingsHeaderLine() + "     0" + std::string(10, ' ') + " 2m");
    std::string script =
        "clock 12:00:00\n0.5 tap enter\n2 tap 1\n3 press right\n3.4 release right\n";
    for (int tenths = 40; tenths < 600; tenths += 5)
        script += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " tap space\n";
    // Only moments the window reaches before the run is ended.
    script += "14.5 dump playing.txt\n";
    std::vector<std::string> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::stable_sort(
        lines.begin() + 1, lines.end(),
        [](const std::string& a, const std::string& b) { return std::stod(a) < std::stod(b); });
    std::string sorted;
    for (const auto& line : lines) sorted += line + "\n";
    writeFile(dir / "input.txt", sorted);
}

// The window keeps to the wall clock, but a busy machine may start it late: true once the
// dump at 14.5 s is whole (a graphics dump is 201 lines).
bool reachedPlay(const fs::path& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string written = readFile(dir / "playing.txt");
        if (std::count(written.begin(), written.end(), '\n') >= 201) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Still in play at 14.5 s: the ground line stands.
void expectInPlay(const fs::path& dir) {
    const std::string dump = readFile(dir / "playing.txt");
    ASSERT_FALSE(dump.empty()) << "no dump at 14.5 s";
    std::istringstream rows(dump);
    std::string row;
    for (int y = 0; y <= 188; ++y) std::getline(rows, row);  // header, then rows 0..187
    ASSERT_GE(row.size(), 2u * 100);
    EXPECT_EQ(row.substr(2 * 100, 2), "01") << "no game in play at 14.5 s";
}

int storedHighScore(const fs::path& dir) {
    const std::string settings = readFile(dir / "vexaron.dat");
    return settings.size() < 60 ? -1 : std::atoi(settings.substr(54, 6).c_str());
}

// The window run of that script, on `display`.
void startPlaying(const fs::path& dir, const VirtualDisplay& display,
                  std::optional<GameProcess>& game,
                  std::vector<std::pair<std::string, std::string>> sound = {
                      {"SDL_AUDIODRIVER", "dummy"}}) {
    writePlayingScript(dir);
    sound.insert(sound.begin(), {{"DISPLAY", display.name()}, {"SDL_VIDEODRIVER", "x11"}});
    game.emplace(RunRequest{
        {"--no-mouse", "--scale", "1", "--input", "input.txt", "--settings", "vexaron.dat"},
        sound,
        dir,
        false});
}

TEST_P(WindowRunSignal, MidGameKeepsTheNewHighScore) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    std::optional<GameProcess> game;
    startPlaying(dir, display_, game);
    reachedPlay(dir);
    game->signal(GetParam());
    const RunResult run = game->wait();
    ASSERT_EQ(run.killedBy, 0) << "killed by signal " << run.killedBy;
    EXPECT_EQ(run.exitStatus, 128 + GetParam()) << run.errorText;
    expectInPlay(dir);
    EXPECT_GT(storedHighScore(dir), 0) << readFile(dir / "vexaron.dat");
}

// Ctrl+C typed in the window mid-game ends the program as closing the window does: status 0,
// and the new high score kept.
TEST_F(WindowRun, CtrlCInTheWindowEndsTheRunAndKeepsTheNewHighScore) {
    if (::access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "no xdotool (make test installs it)";
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    std::optional<GameProcess> game;
    startPlaying(dir, display_, game);
    const std::string found =
        toolOutput(display_.name(), {"xdotool", "search", "--sync", "--name", "VEXARON"});
    const std::string window = found.substr(0, found.find('\n'));
    ASSERT_FALSE(window.empty()) << "the window never showed";
    ASSERT_TRUE(reachedPlay(dir));
    toolOutput(display_.name(), {"xdotool", "windowfocus", "--sync", window});
    toolOutput(display_.name(), {"xdotool", "key", "ctrl+c"});
    ASSERT_TRUE(game->endsWithin(10'000)) << "Ctrl+C did not end the run";
    const RunResult run = game->wait();
    ASSERT_EQ(run.killedBy, 0) << "killed by signal " << run.killedBy;
    EXPECT_EQ(run.exitStatus, 0) << run.errorText;
    expectInPlay(dir);
    EXPECT_GT(storedHighScore(dir), 0) << readFile(dir / "vexaron.dat");
}

// The display goes away in the middle of a game (the X server crashed, the session ended):
// the new high score is on disk all the same, and the run ends with one line and status 1.
TEST_F(WindowRun, ADisplayLostMidGameKeepsTheNewHighScore) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    std::optional<GameProcess> game;
    startPlaying(dir, display_, game);
    ASSERT_TRUE(reachedPlay(dir));
    display_.stop(SIGKILL);
    EXPECT_TRUE(game->endsWithin(5000)) << "still running 5 s after the display went away";
    const RunResult run = game->wait();
    EXPECT_EQ(run.killedBy, 0);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errorLines(), 1) << run.errorText;
    EXPECT_NE(run.errorText.find("lost the connection to the display"), std::string::npos)
        << run.errorText;
    expectInPlay(dir);
    EXPECT_GT(storedHighScore(dir), 0) << readFile(dir / "vexaron.dat");
}

// The sound server goes away in the middle of a game: the game goes on, silent, and its
// record is kept as ever (here at the signal that ends it).
TEST_F(WindowRun, ASoundServerLostMidGameLosesNothing) {
    SoundServer sound;
    if (sound.address().empty()) GTEST_SKIP() << "no pulseaudio (make test installs it)";
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    std::optional<GameProcess> game;
    startPlaying(dir, display_, game,
                 {{"SDL_AUDIODRIVER", "pulseaudio"}, {"PULSE_SERVER", sound.address()}});
    ASSERT_TRUE(reachedPlay(dir));
    sound.stop(SIGKILL);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(game->ended()) << "the game ended with its sound";
    game->signal(SIGTERM);
    const RunResult run = game->wait();
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << run.errorText;
    EXPECT_EQ(run.errorText.find("audio"), std::string::npos)
        << "no sound to lose: " << run.errorText;
    expectInPlay(dir);
    EXPECT_GT(storedHighScore(dir), 0) << readFile(dir / "vexaron.dat");
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowRunSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace vex::test
