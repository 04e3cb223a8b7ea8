// SPDX-License-Identifier: GPL-3.0-or-later
// One vocabulary of keys: a name an input script takes, host.conf's bind- lines and the options
// menu take and show as the same key, old spellings included.
#include "hosts/common/input/key_names.h"

#include <gtest/gtest.h>

#include "hosts/common/input/input_script.h"
#include "hosts/common/prefs/host_prefs.h"
#include "hosts/common/prefs/options_menu.h"

namespace vex::hosts {
namespace {

TEST(KeyNames, EveryPlaceTakesTheSameNamesAndShowsOne) {
    const struct {
        const char* written;
        const char* shown;  // what host.conf, the menu and a recorded script write
    } cases[] = {
        {"lctrl", "lctrl"},       {"ctrl", "lctrl"}, {"LCtrl", "lctrl"},
        {"rctrl", "rctrl"},       {"Home", "home"},  {"minus", "minus"},
        {"pad5", "pad5"},         {"x", "x"},        {"key:1d", "lctrl"},
        {"key:e05b", "key:e05b"}, {"PgDn", "pgdn"},  {"intlbackslash", "intlbackslash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string name = c.written;
        // An input script.
        std::string error;
        auto script = parseInputScript("1 press " + name + "\n", "in.txt", error);
        ASSERT_TRUE(script) << error;
        const platform::KeyEvent typed = script->events().back().key;
        const BoundKey key = boundKeyOf(typed);
        EXPECT_EQ(keyName(typed), c.shown);
        // host.conf.
        std::vector<std::string> problems;
        const HostPrefs prefs = parseHostPrefs("bind-fire = " + name + "\n", problems);
        EXPECT_TRUE(problems.empty()) << problems.front();
        ASSERT_EQ(prefs.window.keys.keysOf(Action::Fire), std::vector<BoundKey>{key});
        EXPECT_NE(serialiseHostPrefs(prefs).find("bind-fire = " + std::string(c.shown) + "\n"),
                  std::string::npos);
        // The options menu, asked for Fire's key (Keys..., then Fire).
        HostSync sync;
        OptionsMenu menu(sync);
        WindowSettings settings;
        menu.open();
        for (MenuKey press : {MenuKey::Up, MenuKey::Up, MenuKey::Up, MenuKey::Choose, MenuKey::Down,
                              MenuKey::Down, MenuKey::Down, MenuKey::Down, MenuKey::Choose})
            menu.press(press, settings);
        ASSERT_TRUE(menu.keyPressed(key, settings));
        EXPECT_EQ(settings.keys.text(Action::Fire), c.shown);
    }
}

// A script's letter keeps the case it was written in, as the key's character; nowhere else
// does case matter.
TEST(KeyNames, AScriptsCapitalTypesItself) {
    const auto lower = keyFromName("b"), upper = keyFromName("B"), esc = keyFromName("ESC");
    ASSERT_TRUE(lower && upper && esc);
    EXPECT_EQ(boundKeyOf(*lower), boundKeyOf(*upper));
    EXPECT_EQ(lower->ascii, 'b');
    EXPECT_EQ(upper->ascii, 'B');
    EXPECT_EQ(keyName(*upper), "B");
    EXPECT_EQ(esc->ascii, 27);
    EXPECT_EQ(boundKeyFromName("B"), boundKeyFromName("b"));
}

// The window's own keys are refused to every action, whichever way they are named.
TEST(KeyNames, TheWindowsOwnKeysAreNoActionsKeys) {
    for (const char* name : {"f1", "F9", "f10", "key:58"}) {
        std::vector<std::string> problems;
        parseHostPrefs(std::string("bind-fire = ") + name + "\n", problems);
        ASSERT_EQ(problems.size(), 1u) << name;
        EXPECT_NE(problems[0].find("is the window's own key"), std::string::npos) << problems[0];
        EXPECT_TRUE(hostKeyOf(*boundKeyFromName(name))) << name;
    }
    EXPECT_FALSE(hostKeyOf(*boundKeyFromName("f11")));
}

}  // namespace
}  // namespace vex::hosts
