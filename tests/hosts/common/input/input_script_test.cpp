// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <malloc.h>

#include "hosts/common/input/input_script.h"
#include "hosts/common/input/key_names.h"

namespace vex::hosts {
namespace {

using platform::GameTime;
using Kind = ScriptEvent::Kind;

// Pins down the text format of input scripts and the key names used in it. parseInputScript checks
// a whole text and gives either a script or an error message; the script's events are then taken
// all at once with events() or one by one through reader(), and formatScriptEvent turns an event
// back into a line. keyFromName and keyName are tested as a pair, since a key written by one has
// to be read back by the other.
TEST(InputScript, ReadsEveryKindOfLine) {
    std::string error;
    auto script = parseInputScript(
        "# comment line\n"
        "clock 07:30:05\n"
        "0.5 press space   # trailing comment\n"
        "\n"
        "0.75 release space\n"
        "1 mouse-move -3 12\n"
        "1.000000001 mouse-down right\n"
        "2 mouse-up middle\n"
        "2.5 screenshot /tmp/a.png\n"
        "2.5 screenshot-crt /tmp/b.png\n"
        "2.5 dump /tmp/a.txt\n"
        "3 quit\n",
        "s.txt", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->clockStart, 7 * 3600 + 30 * 60 + 5);
    const auto e = script->events();
    // Twelve lines give nine events: the comment, the clock and the blank line give none.
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(e[0].time, 500'000'000);
    EXPECT_EQ(e[0].kind, Kind::Key);
    EXPECT_EQ(e[0].key.scanCode, 0x39);
    EXPECT_TRUE(e[0].key.pressed);
    EXPECT_FALSE(e[1].key.pressed);
    EXPECT_EQ(e[1].time, 750'000'000);
    EXPECT_EQ(e[2].kind, Kind::MouseMove);
    EXPECT_EQ(e[2].dx, -3);
    EXPECT_EQ(e[2].dy, 12);
    EXPECT_EQ(e[3].time, 1'000'000'001);  // exact, no double rounding
    EXPECT_EQ(e[3].button, platform::MouseButton::Right);
    EXPECT_TRUE(e[3].down);
    EXPECT_EQ(e[4].button, platform::MouseButton::Middle);
    EXPECT_FALSE(e[4].down);
    EXPECT_EQ(e[5].kind, Kind::Screenshot);
    EXPECT_EQ(e[5].file, "/tmp/a.png");
    EXPECT_FALSE(e[5].crt);
    EXPECT_EQ(e[6].kind, Kind::Screenshot);
    EXPECT_TRUE(e[6].crt);
    // Both screenshot actions share one kind, so the crt flag has to bring back the right word
    // when the event is written out.
    EXPECT_EQ(formatScriptEvent(e[6]), "2.5 screenshot-crt /tmp/b.png");
    EXPECT_EQ(e[7].kind, Kind::Dump);
    EXPECT_EQ(e[8].kind, Kind::Quit);
    EXPECT_EQ(e[8].time, 3'000'000'000);
}

// One tap line becomes a press and a release 50 ms later. The release at 1.05 falls between the
// later lines at 1.02 and 1.1, so it must be held back and merged by time, not given out right
// after its press.
TEST(InputScript, TapReleasesAfterLaterLines) {
    std::string error;
    auto script = parseInputScript("1 tap a\n1.02 press b\n1.1 release b\n", "t", error);
    ASSERT_TRUE(script) << error;
    const auto e = script->events();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(formatScriptEvent(e[0]), "1 press a");
    EXPECT_EQ(formatScriptEvent(e[1]), "1.02 press b");
    EXPECT_EQ(formatScriptEvent(e[2]), "1.05 release a");
    EXPECT_EQ(formatScriptEvent(e[3]), "1.1 release b");
}

TEST(InputScript, BadLinesNameFileLineAndProblem) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"x press a\n", "in.txt:1: bad time 'x'"},
        {"1 press a\n-1 press a\n", "in.txt:2: bad time '-1'"},
        {"1.5e3 press a\n", "in.txt:1: bad time '1.5e3'"},
        {"1. press a\n", "in.txt:1: bad time '1.'"},
        {"0.0000000001 press a\n", "in.txt:1: bad time '0.0000000001'"},
        {"# c\n2 press a\n1 press a\n", "in.txt:3: time 1 goes backwards"},
        {"1 jump\n", "in.txt:1: unknown action 'jump'"},
        {"1 press\n", "in.txt:1: missing argument for press"},
        {"1 press shift-a\n", "in.txt:1: unknown key 'shift-a'"},
        {"1 tap a b\n", "in.txt:1: too many arguments for tap"},
        {"1 mouse-move 3\n", "in.txt:1: missing argument for mouse-move"},
        {"1 mouse-move 3 x\n", "in.txt:1: bad mouse motion '3 x'"},
        {"1 mouse-down thumb\n", "in.txt:1: unknown mouse button 'thumb'"},
        {"1 screenshot\n", "in.txt:1: missing argument for screenshot"},
        {"1 quit now\n", "in.txt:1: too many arguments for quit"},
        {"1\n", "in.txt:1: missing action"},
        {"clock 25:00:00\n", "in.txt:1: bad clock '25:00:00' (want HH:MM:SS)"},
        // Shown as every message shows a word: printable UTF-8 as it is, other bytes escaped.
        {"1 tap \xc3\xa9t\xc3\xa9\n", "in.txt:1: unknown key '\xc3\xa9t\xc3\xa9'"},
        {"1 tap a\xc3\x1b\xff\n", "in.txt:1: unknown key 'a\\xc3\\x1b\\xff'"},
        // A mark in the middle of the text is no mark.
        {"1 tap a\n\xef\xbb\xbf"
         "1 tap b\n",
         "in.txt:2: bad time '\xef\xbb\xbf"
         "1'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseInputScript(c.text, "in.txt", error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

// Some editors start a UTF-8 file with a byte-order mark.
TEST(InputScript, AByteOrderMarkAtTheStartIsNoPartOfTheScript) {
    std::string error;
    auto script = parseInputScript(
        "\xef\xbb\xbf"
        "1 tap a\n",
        "t", error);
    ASSERT_TRUE(script) << error;
    // Two events from one tap show that the line was read whole; a mark left in the text would
    // have made its time bad, as in the last case above.
    EXPECT_EQ(script->events().size(), 2u);
}

// A script is held as its text: a long one costs about its size, not many times it, while
// it is checked and while it is played.
TEST(InputScript, ALongScriptCostsAboutItsSize) {
    // Counts the bytes in use from the heap and those in separately mapped blocks. Both are
    // needed, as glibc usually maps a block as large as this script on its own.
    auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const std::size_t before = inUse();
    std::string text;
    // Reserving up front keeps the string from growing by doubling, whose spare capacity would
    // count against the limit below. The loop stops after the line that crosses 8 MiB, and the
    // extra 64 bytes have room for that line.
    text.reserve((std::size_t{8} << 20) + 64);
    // Adding 1000 and dropping the first digit pads the milliseconds: 7 gives "1007", then "007",
    // so the line is "0.007 tap space". Steps of 7 alternate odd and even, so taps and mouse moves
    // take turns.
    for (int ms = 0; text.size() < (std::size_t{8} << 20); ms += 7)
        text += std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1) +
                (ms % 2 ? " tap space\n" : " mouse-move 1 -1\n");
    const std::size_t size = text.size();
    // If the string just built does not show up in the count, the limits below would prove
    // nothing.
    if (inUse() - before < size) GTEST_SKIP() << "the allocator does not tell what it holds";
    std::string error;
    // Moved rather than copied, so that the test does not hold a second copy of the text while it
    // measures.
    auto script = parseInputScript(std::move(text), "long.txt", error);
    ASSERT_TRUE(script) << error;
    // An eighth on top of about 8 MiB leaves roughly 1 MiB for everything else, far too little for
    // a list of parsed events.
    EXPECT_LE(inUse() - before, size + size / 8) << "held for " << size << " bytes of script";
    auto read = script->reader();
    ScriptEvent event;
    std::size_t events = 0;
    for (; read.next(event); ++events) {
        // Measured once, well into the script, when reading has had time to pile up memory if it
        // kept what it had passed.
        if (events == 100000) {
            EXPECT_LE(inUse() - before, size + size / 8) << "while played";
        }
    }
    // Half the lines are taps of two events each, so a full read passes this number, and with it
    // the check at 100000 is known to have run.
    EXPECT_GT(events, 500000u);
}

// Only a smaller time than the line before is refused; recordings depend on this, as several
// events can share one time.
TEST(InputScript, EqualTimesAreNotBackwards) {
    std::string error;
    EXPECT_TRUE(parseInputScript("1 press a\n1 release a\n", "t", error)) << error;
}

// Only the path is looked for, which leaves the rest of the message free to change.
TEST(InputScript, MissingFileIsReported) {
    std::string error;
    EXPECT_FALSE(loadInputScript("/nonexistent/dir/script.txt", error));
    EXPECT_NE(error.find("/nonexistent/dir/script.txt"), std::string::npos);
}

TEST(KeyNames, NamesGiveTheirScanCodes) {
    struct Case {
        const char* name;
        std::uint8_t scanCode;
        bool extended;
        char ascii;
    };
    // In raw names the scan code is hex, with e0 in front for an extended key, and the character
    // after the colon is decimal: key:e01c:10 is extended 0x1C with character 10. It shares its
    // scan code with padenter, whose character is 13.
    const Case cases[] = {
        {"esc", 0x01, false, 27},        {"enter", 0x1C, false, 13}, {"space", 0x39, false, ' '},
        {"left", 0x4B, true, 0},         {"right", 0x4D, true, 0},   {"up", 0x48, true, 0},
        {"down", 0x50, true, 0},         {"pad4", 0x4B, false, 0},   {"pad6", 0x4D, false, 0},
        {"a", 0x1E, false, 'a'},         {"q", 0x10, false, 'q'},    {"s", 0x1F, false, 's'},
        {"z", 0x2C, false, 'z'},         {"B", 0x30, false, 'B'},    {"1", 0x02, false, '1'},
        {"2", 0x03, false, '2'},         {"0", 0x0B, false, '0'},    {"key:54", 0x54, false, 0},
        {"key:e01c:10", 0x1C, true, 10}, {"f1", 0x3B, false, 0},     {"padenter", 0x1C, true, 13},
        {"minus", 0x0C, false, '-'},
    };
    for (const Case& c : cases) {
        auto key = keyFromName(c.name);
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->scanCode, c.scanCode) << c.name;
        EXPECT_EQ(key->extended, c.extended) << c.name;
        EXPECT_EQ(key->ascii, c.ascii) << c.name;
        // The way back must give the very same spelling, so each name in the table is also the one
        // keyName chooses.
        EXPECT_EQ(keyName(*key), c.name);
    }
    // Raw names have limits too: scan codes 00 and 80 are refused, as is a character of 999, which
    // does not fit in a byte.
    for (const char* bad :
         {"", "pad10", "key:", "key:zz", "key:80", "key:00", "key:3b:999", "ab", "ctrl+a"}) {
        EXPECT_FALSE(keyFromName(bad)) << bad;
    }
}

TEST(KeyNames, UnnamedKeysGetARawNameThatReadsBack) {
    const platform::KeyEvent keys[] = {
        {0x02, false, true, '!'},  // shifted 1
        {0x1E, false, true, 0},    // letter key without a Latin letter
        {0x53, true, true, 0},     // grey Delete
        {0x1C, true, true, 13},    // keypad Enter
    };
    for (const platform::KeyEvent& key : keys) {
        // A name that matched on the scan code alone would lose the character: shifted 1 would
        // come back as '1', and the letter key without a letter as 'a'. Keypad Enter has a name of
        // its own, padenter, and must survive the same trip.
        auto back = keyFromName(keyName(key));
        ASSERT_TRUE(back) << keyName(key);
        EXPECT_EQ(back->scanCode, key.scanCode);
        EXPECT_EQ(back->extended, key.extended);
        EXPECT_EQ(back->ascii, key.ascii);
    }
}

}  // namespace
}  // namespace vex::hosts
