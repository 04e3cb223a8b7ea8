// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "hosts/web/web_keys.h"

namespace vex::hosts {
namespace {

struct KeyCase {
    const char* code;
    const char* key;
    std::uint8_t scanCode;
    bool extended;
    char ascii;
};

// Letters and digits follow the layout, the rest goes by position; the keypad keeps its
// position even with Num Lock giving digits, as its 4 and 6 move the base.
TEST(BrowserKeys, TranslatesByLayoutOrPosition) {
    const KeyCase cases[] = {
        {"KeyA", "a", 0x1E, false, 'a'},
        {"KeyQ", "a", 0x1E, false, 'a'},  // AZERTY: the key at Q gives a
        {"KeyS", "S", 0x1F, false, 'S'},
        {"KeyA", "\xd1\x84", 0x1E, false, 0},  // a Cyrillic layout: the US position
        {"Digit1", "1", 0x02, false, '1'},
        {"Digit1", "!", 0x02, false, '!'},
        {"Digit2", "\xc3\xa9", 0x03, false, 0},  // AZERTY's 2 key types é
        {"Space", " ", 0x39, false, ' '},
        {"Enter", "Enter", 0x1C, false, 13},
        {"NumpadEnter", "Enter", 0x1C, true, 13},
        {"Escape", "Escape", 0x01, false, 27},
        {"ArrowLeft", "ArrowLeft", 0x4B, true, 0},
        {"ArrowDown", "ArrowDown", 0x50, true, 0},
        {"Numpad4", "4", 0x4B, false, 0},
        {"Numpad6", "ArrowRight", 0x4D, false, 0},
        {"Slash", "-", 0x35, false, '-'},  // German layout: the key types -
        {"ShiftLeft", "Shift", 0x2A, false, 0},
        {"ControlRight", "Control", 0x1D, true, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.code);
        auto event = translateBrowserKey(c.code, c.key, true);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->scanCode, c.scanCode);
        EXPECT_EQ(event->extended, c.extended);
        EXPECT_EQ(event->ascii, c.ascii);
        EXPECT_TRUE(event->pressed);
    }
}

TEST(BrowserKeys, ReleasesAndKeysAPcNeverHad) {
    auto release = translateBrowserKey("ArrowRight", "ArrowRight", false);
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->pressed);
    EXPECT_FALSE(translateBrowserKey("MetaLeft", "Meta", true));
    EXPECT_FALSE(translateBrowserKey("AudioVolumeUp", "AudioVolumeUp", true));
    EXPECT_FALSE(translateBrowserKey("", "", true));
}

}  // namespace
}  // namespace vex::hosts
