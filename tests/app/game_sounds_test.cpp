// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace vex::test::e2e {
namespace {

// Plays scripted games through the fixture, has the program log the tones it requests, and checks
// that log. The CSV is parsed into LoggedTone values, the expected sound is built as falling
// frequencies, and containsRun looks for it as one unbroken stretch of the log. The last test
// compares request times instead, to show that requests stop once sound is off. The log is read
// after the run has ended with status 0.
struct LoggedTone {
    double requested_s = 0;
    int frequency_hz = 0;
    double duration_ticks = 0;
};

// The start column is read just to step past it to the frequency. A number that does not parse
// makes std::stod or std::stoi throw; a file that cannot be opened gives an empty list.
std::vector<LoggedTone> readToneLog(const fs::path& file) {
    std::vector<LoggedTone> tones;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string requested, start, frequency, ticks;
        std::getline(fields, requested, ',');
        std::getline(fields, start, ',');
        std::getline(fields, frequency, ',');
        std::getline(fields, ticks, ',');
        tones.push_back({std::stod(requested), std::stoi(frequency), std::stod(ticks)});
    }
    return tones;
}

using Expected = std::vector<std::pair<int, double>>;  // frequency, ticks

// Step must be positive, or the loop would not end. The low end is included when the steps meet it
// exactly.
Expected sweep(int from, int to, int step, double ticks) {
    Expected out;
    for (int f = from; f >= to; f -= step) out.push_back({f, ticks});
    return out;
}

// Whether `expected` stands in the log as one unbroken run of requests.
bool containsRun(const std::vector<LoggedTone>& log, const Expected& expected) {
    // Adding on the left avoids log.size() - expected.size(), which would wrap round when the log
    // is shorter than the run.
    for (std::size_t i = 0; i + expected.size() <= log.size(); ++i) {
        bool all = true;
        for (std::size_t k = 0; k < expected.size() && all; ++k) {
            // Ticks have been through decimal text, so they are compared with a tolerance;
            // frequencies are whole numbers and must match.
            all = log[i + k].frequency_hz == expected[k].first &&
                  std::abs(log[i + k].duration_ticks - expected[k].second) < 1e-4;
        }
        if (all) return true;
    }
    return false;
}

class GameSoundsTest : public EndToEndTest {};

TEST_F(GameSoundsTest, AnIdleGameLosesBasesThenLandsWithTheirExactSounds) {
    writeSettings(record("      ", " 1m"));
    const RunResult r = run("1.0 tap x\n4.0 tap 1\n",
                            {"--run-for", "70", "--tone-log", path("tones.csv").string()});
    ASSERT_EQ(r.exitStatus, 0) << r.errorText;
    const auto log = readToneLog(path("tones.csv"));

    EXPECT_TRUE(containsRun(log, {{150, 0.05}}));
    EXPECT_TRUE(containsRun(log, {{40, 0.05}}));

    // 2000 down to 800 by 50 is 25 tones; the 80 pairs add 160, making 185 and ending on 200 and
    // 100 Hz.
    Expected baseHit = sweep(2000, 800, 50, 0.1);
    for (int k = 1; k <= 80; ++k) {
        baseHit.push_back({600 - 5 * k, 0.1});
        baseHit.push_back({500 - 5 * k, 0.1});
    }
    EXPECT_EQ(baseHit.size(), 185u);
    EXPECT_TRUE(containsRun(log, baseHit)) << "base explosion";

    // 700 / 4 is 175 steps, so 176 tones; the count is checked before the closing 146 Hz tone
    // joins them.
    Expected landing = sweep(900, 200, 4, 0.2);
    EXPECT_EQ(landing.size(), 176u);
    landing.push_back({146, 1.0});
    EXPECT_TRUE(containsRun(log, landing)) << "formation landing";
}

TEST_F(GameSoundsTest, ShotsAndHitsSoundTheirSweeps) {
    writeSettings(record("      ", " 1m"));
    std::string script = "1.0 tap x\n4.0 tap 1\n5.0 press right\n5.3 release right\n";
    for (int t = 6; t < 20; ++t) script += std::to_string(t) + ".0 tap space\n";
    const RunResult r = run(script, {"--run-for", "20", "--tone-log", path("tones.csv").string()});
    ASSERT_EQ(r.exitStatus, 0) << r.errorText;
    const auto log = readToneLog(path("tones.csv"));

    EXPECT_TRUE(
        containsRun(log, {{900, 0.2}, {865, 0.2}, {830, 0.2}, {795, 0.2}, {760, 0.2}, {725, 0.2}}))
        << "fire sweep";
    const Expected alienHit = sweep(800, 200, 15, 0.07);
    EXPECT_EQ(alienHit.size(), 41u);
    EXPECT_TRUE(containsRun(log, alienHit)) << "alien hit";
}

TEST_F(GameSoundsTest, SoundOffRequestsNoToneAtAll) {
    writeSettings(record("      ", " 1m"));
    std::string script = "1.0 tap x\n4.0 tap 1\n6.0 tap s\n7.0 press right\n7.3 release right\n";
    for (int t = 8; t < 60; ++t) script += std::to_string(t) + ".0 tap space\n";
    const RunResult r = run(script, {"--run-for", "60", "--tone-log", path("tones.csv").string()});
    ASSERT_EQ(r.exitStatus, 0) << r.errorText;
    const auto log = readToneLog(path("tones.csv"));

    // With an empty log the loop below would pass without checking a single tone.
    ASSERT_FALSE(log.empty()) << "the march ticks sound before S";
    // S is taken at the first poll after the tap: a few milliseconds at most.
    for (const auto& tone : log) {
        EXPECT_LT(tone.requested_s, 6.1) << tone.frequency_hz << " Hz requested with sound off";
    }
}

}  // namespace
}  // namespace vex::test::e2e
