// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/machine_fixture.h"

namespace vex::test {
namespace {

using platform::GameTime;
using platform::KeyboardMode;
using platform::KeyEvent;
using platform::LatchByte;

// Feeds key and mouse events to the machine and checks what a game would read back. With the
// game's keyboard handler installed, keys set latch bytes; in system mode they become characters
// in a buffer. Events are either given directly or scheduled for a game time, in which case they
// arrive while busyLoop, readKey or sleep moves the clock on. Mouse motion and buttons gather in
// the machine until they are read, reset or flushed.
KeyEvent press(std::uint8_t scan, bool extended = false, char ascii = 0) {
    return {scan, extended, true, ascii};
}
KeyEvent release(std::uint8_t scan, bool extended = false) {
    return {scan, extended, false, 0};
}

class KeyboardTest : public MachineTest {
  protected:
    void installGameHandler() {
        machine().installKeyboardHandler(kRoutine);
        // A test may install the handler again on the same machine, as LatchTable does for each
        // case, so latches left by an earlier case must go.
        machine().clearKeyLatches();
    }
    std::vector<int> latches() {
        // The order has to match the expected lists in LatchTable, which are compared position by
        // position.
        return {machine().latch(LatchByte::ArrowBits), machine().latch(LatchByte::FireRequest),
                machine().latch(LatchByte::SoundToggleRequest),
                machine().latch(LatchByte::QuitRequest), machine().latch(LatchByte::SpaceHeld)};
    }
    // The first and last words are what the machine checks.
    static inline const std::array<std::uint16_t, 70> kRoutine = [] {
        // The 68 words between the first and the last stay zero.
        std::array<std::uint16_t, 70> words{};
        words[0] = 0x5350;
        words[69] = 0xCF58;
        return words;
    }();
};

// Left is 2 and right is 1 in the arrow bits, and a release takes away just its own: 3 becomes 1
// when left goes up. SpaceHeld follows the key in the same way, while the fire, sound and quit
// requests stay set after the release.
TEST_F(KeyboardTest, LatchTable) {
    // {arrowBits, fireRequest, soundToggleRequest, quitRequest, spaceHeld} after the events.
    struct Case {
        const char* name;
        std::vector<KeyEvent> events;
        std::vector<int> latches;
    } cases[] = {
        {"space", {press(0x39)}, {0, 1, 0, 0, 1}},
        {"space released", {press(0x39), release(0x39)}, {0, 1, 0, 0, 0}},
        {"release with space not held", {release(0x39)}, {0, 0, 0, 0, 0}},
        {"S", {press(0x1F), release(0x1F)}, {0, 0, 1, 0, 0}},
        {"Esc", {press(0x01), release(0x01)}, {0, 0, 0, 1, 0}},
        {"Q", {press(0x10)}, {0, 0, 0, 1, 0}},
        {"left", {press(0x4B)}, {2, 0, 0, 0, 0}},
        {"right", {press(0x4D)}, {1, 0, 0, 0, 0}},
        {"both arrows", {press(0x4B), press(0x4D)}, {3, 0, 0, 0, 0}},
        {"both, left released", {press(0x4B), press(0x4D), release(0x4B)}, {1, 0, 0, 0, 0}},
        {"both, right released", {press(0x4B), press(0x4D), release(0x4D)}, {2, 0, 0, 0, 0}},
        {"grey cursor keys",
         {press(0x4B, true), press(0x4D, true), release(0x4D, true)},
         {2, 0, 0, 0, 0}},
        {"other keys",
         {press(0x1E, false, 'a'), press(0x1C, true, 13), press(0x48, true)},
         {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installGameHandler();
        for (const auto& e : c.events) machine().keyEvent(e);
        EXPECT_EQ(latches(), c.latches);
        // With the handler installed no characters gather, not even for the 'a' and Enter of the
        // last case.
        EXPECT_EQ(machine().keyBufferSize(), 0u);
        // The machine is shared by the cases, so a key left down would still be held in the next
        // one.
        for (const auto& e : c.events)
            if (e.pressed) machine().keyEvent(release(e.scanCode, e.extended));
    }
}

TEST_F(KeyboardTest, HeldSpaceFiresOnceUntilReleasedAndRepeatsAtTypematicRate) {
    installGameHandler();
    host().at(0, [](platform::HostPort& m) { m.keyEvent(press(0x39)); });
    machine().busyLoop(1000);
    ASSERT_EQ(machine().latch(LatchByte::FireRequest), 1);
    machine().writeLatch(LatchByte::FireRequest, 0);  // the poll consumed it
    machine().busyLoop(400'000);                      // 1.2 s of repeats
    // The bar has stayed down, so its repeats are not new presses and do not ask for fire again.
    EXPECT_EQ(machine().latch(LatchByte::FireRequest), 0);
    // Clearing the latches while the bar is held: its next repeated press fires again.
    machine().clearKeyLatches();
    GameTime cleared = machine().now();
    while (machine().latch(LatchByte::FireRequest) == 0) machine().busyLoop(1);
    // Repeats come every 1/10.9 s, or about 91.7 ms, so the next one is at most 92 ms away.
    EXPECT_LE(machine().now() - cleared, 92 * platform::kNanosPerMilli);
    machine().keyEvent(release(0x39));
    EXPECT_EQ(machine().latch(LatchByte::SpaceHeld), 0);
}

TEST_F(KeyboardTest, TypematicRepeatsOnlyTheLastKeyAfterHalfASecond) {
    // System mode: each repeat is another character in the buffer.
    std::vector<GameTime> arrivals;
    host().at(0, [](platform::HostPort& m) { m.keyEvent(press(0x1E, false, 'a')); });
    // Comes before a's first repeat, due at 0.5 s, and takes the repeating over although 'a' is
    // still down.
    host().atSeconds(0.2, [](platform::HostPort& m) { m.keyEvent(press(0x30, false, 'b')); });
    std::string seen;
    // Relies on readKey moving the clock on even when the buffer is empty; otherwise the loop
    // would not end.
    while (machine().now() < platform::secondsToGameTime(1.0)) {
        std::string key = machine().readKey();
        if (!key.empty()) {
            seen += key;
            arrivals.push_back(machine().now());
        }
    }
    // 'a' never repeats (b came after it); b repeats at 0.7 s and every 1/10.9 s after.
    EXPECT_EQ(seen.substr(0, 2), "ab");
    EXPECT_EQ(seen.find('a', 1), std::string::npos);
    // Guards the indexes used below.
    ASSERT_GE(arrivals.size(), 5u);
    // Entries 0 and 1 are the two presses themselves, so entry 2 is the first repeat: 0.2 s + 0.5
    // s.
    double firstRepeat_s = platform::gameTimeToSeconds(arrivals[2]);
    EXPECT_NEAR(firstRepeat_s, 0.7, 0.001);
    double gap_s = platform::gameTimeToSeconds(arrivals[3] - arrivals[2]);
    EXPECT_NEAR(gap_s, 1 / 10.9, 0.001);
    // 0.7 s + n/10.9 s up to 1.0 s: 4 repeats.
    EXPECT_EQ(seen.size(), 2u + 4u);
}

TEST_F(KeyboardTest, KeyBufferHoldsFifteenAndGivesExtendedKeysAsNulScan) {
    // Presses 'a' to 't'. A full buffer drops the new key and keeps the old ones, so 'p' to 't'
    // are lost.
    for (int i = 0; i < 20; ++i) machine().keyEvent(press(0x02, false, static_cast<char>('a' + i)));
    EXPECT_EQ(machine().keyBufferSize(), 15u);
    std::string keys;
    for (int i = 0; i < 15; ++i) keys += machine().readKey();
    EXPECT_EQ(keys, "abcdefghijklmno");
    EXPECT_EQ(machine().readKey(), "");
    machine().keyEvent(press(0x4B, true));
    machine().keyEvent(press(0x2A));  // shift: no character
    machine().keyEvent(press(0x3B));  // F1
    // The length is given because the text starts with a NUL, where a plain literal would end. The
    // next read gives F1 at once, so shift left nothing in between.
    EXPECT_EQ(machine().readKey(), std::string("\0\x4B", 2));
    EXPECT_EQ(machine().readKey(), std::string("\0\x3B", 2));
    EXPECT_EQ(machine().readKey(), "");
}

TEST_F(KeyboardTest, InstallAndRemoveSwitchWhoReadsTheKeys) {
    // Kept to be handed back on removal, which must restore both segment and offset.
    platform::FarPointer saved = machine().keyboardVector();
    EXPECT_EQ(machine().keyboardMode(), KeyboardMode::System);
    // Left unread on purpose, to show below that removing the handler empties the buffer.
    machine().keyEvent(press(0x1E, false, 'a'));
    installGameHandler();
    EXPECT_EQ(machine().keyboardMode(), KeyboardMode::Game);
    auto installed = machine().keyboardVector();
    EXPECT_FALSE(installed.segment == saved.segment && installed.offset == saved.offset);
    machine().keyEvent(press(0x39));
    machine().keyEvent(press(0x30, false, 'b'));
    EXPECT_EQ(machine().latch(LatchByte::FireRequest), 1);

    machine().removeKeyboardHandler(saved);
    EXPECT_EQ(machine().keyboardMode(), KeyboardMode::System);
    EXPECT_EQ(machine().keyBufferSize(), 0u);  // emptied, 'a' included
    auto back = machine().keyboardVector();
    EXPECT_TRUE(back.segment == saved.segment && back.offset == saved.offset);
    // The key that asked for fire under the game's handler is an ordinary character again.
    machine().keyEvent(press(0x39, false, ' '));
    EXPECT_EQ(machine().readKey(), " ");

    machine().keyEvent(press(0x30, false, 'b'));
    machine().flushBiosKeyboard();
    EXPECT_EQ(machine().readKey(), "");
}

TEST_F(KeyboardTest, SleepEndsOnAKeyOnlyInSystemMode) {
    struct Case {
        bool gameHandler;
        double expected_s;
    } cases[] = {{false, 0.5}, {true, 2.0}};
    // System mode has to come first, as nothing here removes the game's handler once it is
    // installed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gameHandler);
        if (c.gameHandler) installGameHandler();
        GameTime start = machine().now();
        // Counted from the start of this pass, because the clock keeps running from one case to
        // the next. The key comes 0.5 s into a sleep of 2 s: it ends the sleep in system mode, and
        // under the game's handler the full time passes.
        host().at(start + platform::secondsToGameTime(0.5),
                  [](platform::HostPort& m) { m.keyEvent(press(0x1C, false, 13)); });
        machine().sleep(2);
        EXPECT_NEAR(platform::gameTimeToSeconds(machine().now() - start), c.expected_s, 0.001);
        if (!c.gameHandler) {
            EXPECT_EQ(machine().readKey(), "\r");  // the key stays
        }
        machine().keyEvent(release(0x1C));
    }
}

TEST_F(KeyboardTest, KeyWaitingBeforeTheSleepDoesNotEndIt) {
    machine().keyEvent(press(0x1C, false, 13));
    // Without the release the key would start to repeat after half a second, and that new arrival
    // would end the sleep early.
    machine().keyEvent(release(0x1C));
    GameTime start = machine().now();
    machine().sleep(1);
    EXPECT_NEAR(platform::gameTimeToSeconds(machine().now() - start), 1.0, 0.001);
}

TEST_F(KeyboardTest, MouseDriverFunctions) {
    // Reset answers -1 with a mouse present and 0 without one.
    EXPECT_EQ(machine().mouseReset(), -1);
    machine().mouseMove(5, -3);
    machine().mouseMove(2, 1);
    machine().mouseButton(platform::MouseButton::Right, true);
    EXPECT_EQ(machine().mouseButtons(), 2);
    machine().mouseButton(platform::MouseButton::Left, true);
    machine().mouseButton(platform::MouseButton::Middle, true);
    // The buttons are bits: left 1, right 2 and middle 4, together 7.
    EXPECT_EQ(machine().mousePressInfo(0), 7);
    // Movements add up between reads: 5 + 2 = 7 across and -3 + 1 = -2 down.
    auto motion = machine().mouseMotion();
    EXPECT_EQ(motion.dx, 7);
    EXPECT_EQ(motion.dy, -2);
    motion = machine().mouseMotion();  // counts restart at each call
    EXPECT_EQ(motion.dx, 0);
    EXPECT_EQ(motion.dy, 0);
    machine().mouseMove(4, 4);
    // Drops the movement not yet read as well.
    machine().mouseReset();
    EXPECT_EQ(machine().mouseMotion().dx, 0);

    machine().setMousePresent(false);
    // Without a mouse, movement and buttons leave no trace, and the functions below answer 0.
    machine().mouseMove(4, 4);
    machine().mouseButton(platform::MouseButton::Left, true);
    EXPECT_EQ(machine().mouseReset(), 0);
    EXPECT_EQ(machine().mouseButtons(), 0);
    EXPECT_EQ(machine().mousePressInfo(0), 0);
    EXPECT_EQ(machine().mouseMotion().dx, 0);
}

TEST_F(KeyboardTest, MotionCountsStopAtTheDriversSixteenBitLimits) {
    struct Case {
        int first, second, counted;
    } cases[] = {
        {2147483647, 2147483647, 32767},
        {-2147483647 - 1, -2147483647 - 1, -32768},
        {32767, 1, 32767},
        {-32768, -1, -32768},
        {40000, -10000, 22767},  // from the limit, not from where it would have been
        {-5, 3, -2},
    };
    // The limit applies after each movement and not just at the read: 40000 stops at 32767, and
    // 10000 back from there gives 22767. The largest int twice over must also stop there, not wrap
    // around.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        machine().mouseMove(c.first, -c.first / 2);
        machine().mouseMove(c.second, -c.second / 2);
        auto motion = machine().mouseMotion();
        EXPECT_EQ(motion.dx, c.counted);
        EXPECT_GE(motion.dy, -32768);
        EXPECT_LE(motion.dy, 32767);
    }
}

// A click whose press and release arrive together (a touchpad tap) still shows in the next
// read of the buttons, by either function, and only in that one.
TEST_F(KeyboardTest, AClickReleasedBeforeAnyReadShowsInTheNextRead) {
    using platform::MouseButton;
    struct Case {
        const char* name;
        std::function<int(platform::Machine&)> read;
    } reads[] = {
        {"button status", [](platform::Machine& m) { return m.mouseButtons(); }},
        {"press information", [](platform::Machine& m) { return m.mousePressInfo(0); }},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        machine().mouseButton(MouseButton::Right, true);
        machine().mouseButton(MouseButton::Right, false);
        // Right is already up, but its press has not been seen, so its bit shows once and is gone
        // at the second read.
        EXPECT_EQ(r.read(machine()), 2);
        EXPECT_EQ(r.read(machine()), 0);
        // Held across the read: seen while held, and no longer once released.
        machine().mouseButton(MouseButton::Left, true);
        machine().mouseButton(MouseButton::Right, true);
        machine().mouseButton(MouseButton::Right, false);
        // Left held is 1 and the unread right click adds 2; the second read has just the held
        // button.
        EXPECT_EQ(r.read(machine()), 3);
        EXPECT_EQ(r.read(machine()), 1);
        machine().mouseButton(MouseButton::Left, false);
        // The reads above have already seen this press, so its release leaves nothing to report.
        EXPECT_EQ(r.read(machine()), 0);
    }
    // Losing focus drops an unread click as well.
    machine().mouseButton(MouseButton::Left, true);
    machine().mouseButton(MouseButton::Left, false);
    machine().releaseAllInput();
    EXPECT_EQ(machine().mouseButtons(), 0);
}

// Where the unread keys are flushed, an unread click goes too; a button still held stays held.
TEST_F(KeyboardTest, TheKeyBufferFlushesDropAnUnreadClick) {
    using platform::MouseButton;
    struct Case {
        const char* name;
        // The second entry hands removeKeyboardHandler the vector already in place, so the vector
        // stays as it is and the flush is what shows.
        std::function<void(platform::Machine&)> flush;
    } flushes[] = {
        {"flush", [](platform::Machine& m) { m.flushBiosKeyboard(); }},
        {"handler removed",
         [](platform::Machine& m) { m.removeKeyboardHandler(m.keyboardVector()); }},
    };
    for (const auto& f : flushes) {
        SCOPED_TRACE(f.name);
        machine().mouseButton(MouseButton::Right, true);
        machine().mouseButton(MouseButton::Right, false);
        machine().mouseButton(MouseButton::Left, true);
        f.flush(machine());
        // Left alone, which is still down. Had the right click outlived the flush, this would be
        // 3.
        EXPECT_EQ(machine().mouseButtons(), 1);
        machine().mouseButton(MouseButton::Left, false);
        EXPECT_EQ(machine().mouseButtons(), 0);
    }
}

}  // namespace
}  // namespace vex::test
