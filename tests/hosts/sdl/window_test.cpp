// The real window under a virtual X server, with SDL's disk audio driver capturing the
// stream: the window run must show what the headless run shows at the same game time and
// sound the fire sweep at the shots' times, clean above 12 kHz.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "support/program_run.h"
#include "support/virtual_display.h"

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

// Start times of every fire sweep: six tones in a row, 900 down to 725.
std::vector<double> fireSweeps(const std::vector<Tone>& tones) {
    std::vector<double> starts;
    for (std::size_t i = 0; i + 6 <= tones.size(); ++i) {
        bool sweep = true;
        for (int k = 0; k < 6; ++k) sweep = sweep && tones[i + k].frequency_hz == kSweep_hz[k];
        if (sweep) starts.push_back(tones[i].start_s);
    }
    return starts;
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

// Share of the whole stream's energy above `cutoff_hz`, from Hann-windowed frames.
double shareAbove(const std::vector<float>& s, double cutoff_hz) {
    constexpr int n = 1024;
    const int firstBin = static_cast<int>(std::ceil(cutoff_hz * n / kRate));
    double above = 0, total = 0;
    std::vector<double> frame(n);
    for (std::size_t start = 0; start + n <= s.size(); start += n) {
        double energy = 0;
        for (int i = 0; i < n; ++i) {
            frame[i] = s[start + i] * 0.5 * (1 - std::cos(2 * M_PI * i / (n - 1)));
            energy += frame[i] * frame[i];
        }
        if (energy == 0) continue;
        total += n * energy;
        for (int k = firstBin; k < n / 2; ++k) {
            double re = 0, im = 0;
            for (int i = 0; i < n; ++i) {
                re += frame[i] * std::cos(2 * M_PI * k * i / n);
                im -= frame[i] * std::sin(2 * M_PI * k * i / n);
            }
            above += 2 * (re * re + im * im);
        }
    }
    return total > 0 ? above / total : 0;
}

class WindowRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display_.name().empty()) return;
        GTEST_SKIP() << "no Xvfb (make test installs it)";
    }
    VirtualDisplay display_;
};

TEST_F(WindowRun, ShowsAndSoundsWhatTheHeadlessRunDoes) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string settings =
        std::string(53, ' ') + "\n" + "     0" + std::string(10, ' ') + " 2m";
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
    const RunResult window = runGame({{"--no-mouse", "--scale", "2", "--input", "../input.txt",
                                       "--settings", "vexaron.dat", "--tone-log", "tones.csv"},
                                      {{"DISPLAY", display_.name()},
                                       {"SDL_VIDEODRIVER", "x11"},
                                       {"SDL_AUDIODRIVER", "disk"},
                                       {"SDL_DISKAUDIOFILE", audio.string()}},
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

    const std::string raw = readFile(audio);
    ASSERT_GT(raw.size(), 4u * kRate);
    ASSERT_EQ(raw.size() % 4, 0u);
    std::vector<float> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), raw.size());

    const std::vector<double> sweeps = fireSweeps(tones);
    ASSERT_EQ(sweeps.size(), 4u);
    // The stream starts before the game's clock; the first sweep fixes where it does.
    // The stream opens with the window, shortly before the game's clock starts.
    const long first = bestSweepStart(samples, static_cast<long>((sweeps[0] - 0.1) * kRate),
                                      static_cast<long>((sweeps[0] + 1.0) * kRate));
    std::printf("first fire sweep at %.4f s of the stream, fit %.2f of 6\n",
                static_cast<double>(first) / kRate, sweepFit(samples, first));
    const double offset_s = static_cast<double>(first) / kRate - sweeps[0];
    const long length = static_cast<long>(kToneLength_s * kRate);
    for (std::size_t n = 0; n < sweeps.size(); ++n) {
        SCOPED_TRACE("shot " + std::to_string(n + 1));
        // Audio buffers and the disk driver's own clock may move a sweep a little.
        const double slack_s = 0.04 + 0.03 * (sweeps[n] - sweeps[0]);
        const long expected = static_cast<long>((sweeps[n] + offset_s) * kRate);
        const long slack = static_cast<long>(slack_s * kRate);
        const long at = bestSweepStart(samples, expected - slack, expected + slack);
        std::printf("shot %zu: sweep %+.1f ms from its time, fit %.2f of 6\n", n + 1,
                    1000.0 * (at - expected) / kRate, sweepFit(samples, at));
        EXPECT_LT(std::abs(at - expected), slack);
        for (int k = 0; k < 6; ++k) {
            const long from = at + k * length + length / 5;
            const auto f = crossingFrequency(samples, from, from + length * 3 / 5);
            ASSERT_TRUE(f.has_value()) << "silence where tone " << k + 1 << " should be";
            EXPECT_NEAR(*f, kSweep_hz[k], 12.0) << "tone " << k + 1;
        }
    }
    const double above = shareAbove(samples, 12000.0);
    std::printf("energy above 12 kHz: %.1f dB of the whole\n", 10 * std::log10(above + 1e-30));
    EXPECT_LT(above, 1e-5);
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

// The command line sets up one run: it is never written to host.conf, which keeps its bad line
// and its unknown key as they were.
TEST_F(WindowRun, CommandLineOptionsAreForThisRunOnly) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const fs::path conf = dir / "config" / "vexaron" / "host.conf";
    fs::create_directories(conf.parent_path());
    const std::string remembered =
        "window-width = 800\nwindow-height = 600\nvolume = 50\nnot a setting\ntheme = green\n";
    writeFile(conf, remembered);
    const std::vector<std::vector<std::string>> runs = {
        {"--fullscreen", "--scale", "2", "--volume", "30", "--scaling", "stretch", "--no-mouse"},
        {"--windowed", "--scale", "1", "--volume", "0", "--mute"},
    };
    for (std::vector<std::string> args : runs) {
        SCOPED_TRACE(args.front());
        args.insert(args.end(), {"--run-for", "1", "--settings", "vexaron.dat"});
        const RunResult run = runGame({args,
                                       {{"DISPLAY", display_.name()},
                                        {"SDL_VIDEODRIVER", "x11"},
                                        {"SDL_AUDIODRIVER", "dummy"},
                                        {"XDG_CONFIG_HOME", (dir / "config").string()}},
                                       dir,
                                       false});
        EXPECT_EQ(run.exitStatus, 0) << run.errorText;
        EXPECT_EQ(run.errorText,
                  "vexaron: " + conf.string() + ":4: not a 'key = value' line (line skipped)\n");
        EXPECT_EQ(readFile(conf), remembered);
    }
}

// A window run killed by SIGTERM in the middle of a game: the new high score is on disk.
TEST_F(WindowRun, SignalMidGameKeepsTheNewHighScore) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    writeFile(dir / "vexaron.dat",
              std::string(53, ' ') + "\n" + "     0" + std::string(10, ' ') + " 2m");
    std::string script =
        "clock 12:00:00\n0.5 tap enter\n2 tap 1\n3 press right\n3.4 release right\n";
    for (int tenths = 40; tenths < 600; tenths += 5)
        script += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " tap space\n";
    // Only moments the window reaches before the signal.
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

    GameProcess game(
        {{"--no-mouse", "--scale", "1", "--input", "input.txt", "--settings", "vexaron.dat"},
         {{"DISPLAY", display_.name()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}},
         dir,
         false});
    // The window keeps to the wall clock, but a busy machine may start it late: the signal
    // comes once the dump at 14.5 s is whole (a graphics dump is 201 lines).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string written = readFile(dir / "playing.txt");
        if (std::count(written.begin(), written.end(), '\n') >= 201) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    game.signal(SIGTERM);
    const RunResult run = game.wait();
    ASSERT_EQ(run.killedBy, 0) << "killed by signal " << run.killedBy;
    EXPECT_EQ(run.exitStatus, 0) << run.errorText;

    // Still in play at 14.5 s: the ground line stands.
    const std::string dump = readFile(dir / "playing.txt");
    ASSERT_FALSE(dump.empty()) << "no dump at 14.5 s";
    std::istringstream rows(dump);
    std::string row;
    for (int y = 0; y <= 188; ++y) std::getline(rows, row);  // header, then rows 0..187
    ASSERT_GE(row.size(), 2u * 100);
    EXPECT_EQ(row.substr(2 * 100, 2), "01") << "no game in play at 14.5 s";

    const std::string settings = readFile(dir / "vexaron.dat");
    ASSERT_GE(settings.size(), 60u);
    EXPECT_GT(std::atoi(settings.substr(54, 6).c_str()), 0) << "'" << settings.substr(54, 6) << "'";
}

}  // namespace
}  // namespace vex::test
