// SPDX-License-Identifier: GPL-3.0-or-later
// A record's times are rounded to the shortest a replay still delivers at the same moment: a
// live run and its record played back must see every input at the same game time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hosts/common/files/decimal_time.h"
#include "hosts/common/input/input_feed.h"
#include "hosts/common/input/input_script.h"
#include "hosts/headless/headless_host.h"
#include "support/machine_fixture.h"

namespace vex::hosts {
namespace {

using platform::GameTime;
using platform::kNanosPerMilli;

constexpr platform::KeyEvent kPressA{0x1E, false, true, 'a'};
constexpr platform::KeyEvent kReleaseA{0x1E, false, false, 0};

GameTime seconds(double s) {
    return platform::secondsToGameTime(s);
}

// What the program saw, as lines of "time what".
using Seen = std::vector<std::string>;
using Program = std::function<void(platform::Machine&, Seen&)>;

void note(const platform::Machine& m, Seen& seen, const std::string& what) {
    seen.push_back(formatSeconds(m.now()) + ' ' + what);
}

// Reads what has come: keys from the buffer, the mouse's motion.
void look(platform::Machine& m, Seen& seen) {
    for (std::string key; !(key = m.readKey()).empty();) note(m, seen, "key " + key);
    if (const auto move = m.mouseMotion(); move.dx != 0 || move.dy != 0)
        note(m, seen, "mouse " + std::to_string(move.dx) + ' ' + std::to_string(move.dy));
}

// Polls as a menu does, idle in between, for `s` seconds.
void pollFor(platform::Machine& m, Seen& seen, float s) {
    const float until = m.clock() + s;
    while (m.clock() < until) look(m, seen);
}

// Something a player does, given to the machine at the first sync at or after `at`.
struct Given {
    GameTime at;
    enum { Key, Mouse } kind = Key;
    platform::KeyEvent key = kPressA;
};

// Where each input reached the machine: when, and whether inside a wait.
struct Deliveries {
    std::vector<GameTime> at;
    std::vector<bool> inAWait;
    void add(const platform::HostPort& machine, GameTime now) {
        at.push_back(now);
        inAWait.push_back(machine.syncWindowStart() == now);
    }
};

// A window's way: input goes to the machine when it syncs after the moment it came, and the
// machine is asked to look again at the next whole millisecond.
class LiveHost : public platform::Host {
  public:
    LiveHost(InputFeed& feed, std::vector<Given> given) : feed_(feed), given_(std::move(given)) {}

    void sync(platform::HostPort& machine, GameTime now) override {
        feed_.service(machine, now);
        for (; next_ < given_.size() && given_[next_].at <= now; ++next_) {
            if (given_[next_].kind == Given::Mouse)
                feed_.deliverMouseMove(machine, now, 3, -2);
            else
                feed_.deliverKey(machine, now, given_[next_].key);
            delivered.add(machine, now);
        }
    }
    GameTime nextInputTime(GameTime now) override { return feed_.nextLiveInputTime(now); }

    Deliveries delivered;

  private:
    InputFeed& feed_;
    std::vector<Given> given_;
    std::size_t next_ = 0;
};

// A script's way (an old record played and recorded again): each event at its own time.
class ScriptedHost : public platform::Host {
  public:
    explicit ScriptedHost(InputFeed& feed) : headless_(feed) {}

    void sync(platform::HostPort& machine, GameTime now) override {
        const std::uint64_t before = machine.inputEvents();
        headless_.sync(machine, now);
        for (std::uint64_t i = before; i < machine.inputEvents(); ++i) delivered.add(machine, now);
    }
    GameTime nextInputTime(GameTime now) override { return headless_.nextInputTime(now); }

    Deliveries delivered;

  private:
    HeadlessHost headless_;
};

std::string scriptOf(const std::vector<Given>& given) {
    std::string text;
    for (const Given& g : given) {
        ScriptEvent event;
        event.time = g.at;
        event.kind = g.kind == Given::Mouse ? ScriptEvent::Kind::MouseMove : ScriptEvent::Kind::Key;
        event.key = g.key;
        event.dx = 3;
        event.dy = -2;
        text += formatScriptEvent(event) + '\n';
    }
    return text;
}

struct Outcome {
    Seen seen;
    GameTime end = 0;
};

Outcome runOn(platform::Host& host, const Program& program) {
    platform::Machine machine(test::systemFonts().text8x16, test::systemFonts().graphics8x8);
    machine.attachHost(&host);
    Outcome run;
    program(machine, run.seen);
    run.end = machine.now();
    return run;
}

struct Situation {
    const char* name;
    Program program;
    std::vector<Given> given;
    bool inAWait;  // where the input is delivered: inside a wait, or at an operation's end
    // How long after it came it may reach the machine: the next millisecond, or the end of
    // the operation it came in.
    GameTime longestDelay = kNanosPerMilli;
};

TEST(RecordedTimes, ARecordPlaysBackSeeingEveryInputWhenTheLiveRunDid) {
    const std::vector<Situation> situations = {
        {"at a poll",
         [](platform::Machine& m, Seen& seen) { pollFor(m, seen, 0.3f); },
         {{seconds(0.0503417)}, {seconds(0.0503418), Given::Key, kReleaseA}, {seconds(0.2219)}},
         false},
        {"two at one poll",
         [](platform::Machine& m, Seen& seen) { pollFor(m, seen, 0.2f); },
         {{seconds(0.0771234)}, {seconds(0.0771234), Given::Mouse}, {seconds(0.0771234)}},
         false},
        {"across a long operation",
         [](platform::Machine& m, Seen& seen) {
             m.busyLoop(1);
             m.setScreenMode(platform::ScreenMode::Vga);
             pollFor(m, seen, 0.1f);
         },
         {{seconds(0.0123457)}, {seconds(0.0398765), Given::Mouse}},
         false,
         seconds(0.05)},
        {"in a busy loop",
         [](platform::Machine& m, Seen& seen) {
             m.busyLoop(60000);
             look(m, seen);
         },
         {{seconds(0.0333337)}, {seconds(0.1000001), Given::Mouse}},
         false},
        {"a key that ends a sleep",
         [](platform::Machine& m, Seen& seen) {
             m.sleep(2);
             note(m, seen, "awake");
             pollFor(m, seen, 0.1f);
         },
         {{seconds(0.7654321)}},
         true},
        {"a key held through a foreground tone repeats",
         [](platform::Machine& m, Seen& seen) {
             m.setBackgroundSound(false);
             m.tone(440, 18.0f);
             look(m, seen);
         },
         {{seconds(0.1234567)}},
         true},
    };
    for (const Situation& situation : situations) {
        for (const bool live : {true, false}) {
            SCOPED_TRACE(std::string(situation.name) + (live ? ", live" : ", scripted"));
            InputFeed feed;
            feed.keepRecordInMemory();
            std::string error;
            LiveHost liveHost(feed, situation.given);
            ScriptedHost scriptedHost(feed);
            if (!live) {
                auto script = parseInputScript(scriptOf(situation.given), "script", error);
                ASSERT_TRUE(script) << error;
                feed.setScript(std::move(*script));
            }
            const Outcome played = runOn(live ? static_cast<platform::Host&>(liveHost)
                                              : static_cast<platform::Host&>(scriptedHost),
                                         situation.program);
            const Deliveries& delivered = live ? liveHost.delivered : scriptedHost.delivered;
            ASSERT_EQ(delivered.at.size(), situation.given.size());

            auto record = parseInputScript(feed.recordInMemory(), "record", error);
            ASSERT_TRUE(record) << error;
            const std::vector<ScriptEvent> events = record->events();
            ASSERT_EQ(events.size(), situation.given.size()) << feed.recordInMemory();
            for (std::size_t i = 0; i < events.size(); ++i) {
                SCOPED_TRACE("event " + std::to_string(i) + " of\n" + feed.recordInMemory());
                // Given as soon as the machine looked.
                EXPECT_LE(delivered.at[i], situation.given[i].at + situation.longestDelay);
                EXPECT_EQ(delivered.inAWait[i], situation.inAWait);
                // Inside a wait the time is exact (a window's wait steps to whole
                // milliseconds); elsewhere it goes back to the millisecond the sync was for,
                // or further.
                if (live) {
                    EXPECT_EQ(events[i].time % kNanosPerMilli, 0);
                }
                if (situation.inAWait) {
                    EXPECT_EQ(events[i].time, delivered.at[i]);
                } else {
                    EXPECT_LT(events[i].time, delivered.at[i]);
                }
            }

            InputFeed replayFeed;
            replayFeed.setScript(std::move(*record));
            HeadlessHost headless(replayFeed);
            const Outcome replayed = runOn(headless, situation.program);
            EXPECT_EQ(replayed.seen, played.seen) << feed.recordInMemory();
            EXPECT_EQ(replayed.end, played.end);
            EXPECT_FALSE(played.seen.empty());
        }
    }
}

}  // namespace
}  // namespace vex::hosts
