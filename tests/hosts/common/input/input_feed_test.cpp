// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "hosts/common/input/input_feed.h"
#include "hosts/common/input/key_names.h"
#include "support/machine_fixture.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

using platform::ProgramExit;

// Runs an InputFeed against the fixture's machine: one test records live events and parses the
// recording back, the others let a script or a time limit drive the run. Times are game time in
// nanoseconds. Events that have come due are handed over when service() is called, and the run
// ends by a ProgramExit thrown from that call, its reason telling a script's quit from the time
// limit. Recordings go into a scratch directory that belongs to the fixture, so each test has its
// own.
class InputFeedTest : public test::MachineTest {
  protected:
    std::string tempPath(const char* name) { return (scratch_ / name).string(); }
    test::ScratchDir scratch_;
};

TEST_F(InputFeedTest, RecordingReadsBackAsTheSameEvents) {
    const std::string path = tempPath("record.txt");
    InputFeed feed;
    std::string error;
    // The header is itself script text: the parser skips its comment line and reads the clock line
    // as the start time, 7 * 3600 + 1 = 25201 seconds.
    ASSERT_TRUE(feed.startRecording(path, "# a header\nclock 07:00:01\n", error)) << error;

    auto key = [](const char* name, bool pressed) {
        platform::KeyEvent event = *keyFromName(name);
        event.pressed = pressed;
        return event;
    };
    // The odd 7 ns must survive the trip through text as 1.000000007.
    feed.deliverKey(machine(), 1'000'000'007, key("a", true));
    feed.deliverKey(machine(), 1'500'000'000, key("left", true));
    feed.deliverMouseMove(machine(), 1'600'000'000, -4, 9);
    feed.deliverMouseButton(machine(), 1'700'000'000, platform::MouseButton::Left, true);
    // Scan code 0x02 with '!' is a shifted 1, which has no plain name, so it is written raw as
    // key:02:33: the scan code in hex, the character in decimal.
    feed.deliverKey(machine(), 1'800'000'000, platform::KeyEvent{0x02, false, true, '!'});
    feed.deliverKey(machine(), 1'900'000'000, key("a", false));
    feed.deliverKey(machine(), 2'000'000'000, platform::KeyEvent{0x02, false, false, '!'});
    // The events at 2 s share one time and must read back in the order they were delivered.
    feed.deliverKey(machine(), 2'000'000'000, key("left", false));
    feed.deliverMouseButton(machine(), 2'000'000'000, platform::MouseButton::Left, false);
    // The end time becomes the closing "2.5 quit" line, so a played recording stops where the
    // recorded run did.
    ASSERT_TRUE(feed.finish(2'500'000'000, "# a footer\n", error)) << error;

    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    auto script = parseInputScript(text.str(), path, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->clockStart, 7 * 3600 + 1);
    std::vector<std::string> lines;
    for (const ScriptEvent& event : script->events()) lines.push_back(formatScriptEvent(event));
    const std::vector<std::string> expected{
        "1.000000007 press a", "1.5 press left", "1.6 mouse-move -4 9", "1.7 mouse-down left",
        "1.8 press key:02:33", "1.9 release a",  "2 release key:02:33", "2 release left",
        "2 mouse-up left",     "2.5 quit",
    };
    EXPECT_EQ(lines, expected);
    std::remove(path.c_str());
}

TEST_F(InputFeedTest, ScriptEventsArriveAtTheFirstSyncAtOrAfterTheirTime) {
    InputFeed feed;
    std::string error;
    auto script = parseInputScript("0.5 press a\n0.5 release a\n2 quit\n", "s", error);
    ASSERT_TRUE(script) << error;
    feed.setScript(std::move(*script));
    // The limit lies well past the script's quit at 2 s, so the next event time is the earlier of
    // the two sources.
    feed.setRunFor(10 * platform::kNanosPerSecond);

    EXPECT_EQ(feed.nextEventTime(), 500'000'000);
    feed.service(machine(), 499'999'999);
    EXPECT_EQ(machine().keyBufferSize(), 0u);
    // Called 100 ns late, the feed delivers both events due at 0.5 s in one go. Only the press
    // adds to the key buffer, hence a size of 1, and the next event is already the quit.
    feed.service(machine(), 500'000'100);
    EXPECT_EQ(machine().keyBufferSize(), 1u);
    EXPECT_EQ(feed.nextEventTime(), 2'000'000'000);
    try {
        feed.service(machine(), 2'000'000'000);
        // Reached only if service() returned instead of throwing.
        FAIL() << "quit did not end the run";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.reason, ProgramExit::Reason::ScriptQuit);
        EXPECT_EQ(exit.exitStatus, 0);
    }
}

TEST_F(InputFeedTest, RunForEndsTheRun) {
    InputFeed feed;
    feed.setRunFor(3 * platform::kNanosPerSecond);
    EXPECT_EQ(feed.nextEventTime(), 3 * platform::kNanosPerSecond);
    // The limit is exact: one nanosecond before it the run goes on, and at it the run ends.
    EXPECT_NO_THROW(feed.service(machine(), 3 * platform::kNanosPerSecond - 1));
    try {
        feed.service(machine(), 3 * platform::kNanosPerSecond);
        FAIL() << "the run went on";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.reason, ProgramExit::Reason::RunTimeReached);
    }
}

}  // namespace
}  // namespace vex::hosts
