// SPDX-License-Identifier: GPL-3.0-or-later
// Rebound keys reach the game as the keys it reads; the defaults change nothing.
#include <gtest/gtest.h>

#include "hosts/common/input/key_bindings.h"
#include "hosts/common/input/key_names.h"

namespace vex::hosts {
namespace {

using Kind = KeyBindings::Resolved::Kind;

platform::KeyEvent typed(const char* name, bool pressed = true) {
    platform::KeyEvent event = *keyFromName(name);
    event.pressed = pressed;
    return event;
}

platform::KeyEvent typedKey(const char* boundName, bool pressed = true) {
    BoundKey key = *boundKeyFromName(boundName);
    return platform::KeyEvent{key.scanCode, key.extended, pressed, 0};
}

void expectSent(const KeyBindings::Resolved& got, const platform::KeyEvent& want,
                const std::string& where) {
    ASSERT_EQ(got.kind, Kind::Game) << where;
    EXPECT_EQ(got.key.scanCode, want.scanCode) << where;
    EXPECT_EQ(got.key.extended, want.extended) << where;
    EXPECT_EQ(got.key.ascii, want.ascii) << where;
    EXPECT_EQ(got.key.pressed, want.pressed) << where;
}

TEST(KeyBindings, DefaultsSendEveryKeyAsTyped) {
    const KeyBindings bindings;
    for (const char* name : {"space", "s", "S", "esc", "left", "right", "pad4", "pad6", "up",
                             "down", "enter", "1", "2", "b", "B", "q", "x", "tab", "key:e01c"}) {
        for (bool pressed : {true, false})
            expectSent(bindings.resolve(typed(name, pressed)), typed(name, pressed), name);
    }
    EXPECT_EQ(bindings.resolve(typed("p")).kind, Kind::Pause);
    EXPECT_EQ(bindings.resolve(typedKey("pause")).kind, Kind::Pause);
    for (const ActionInfo& info : actionTable()) {
        EXPECT_TRUE(bindings.isDefault(info.action)) << info.name;
        EXPECT_EQ(bindings.text(info.action), info.defaultKeys) << info.name;
    }
}

TEST(KeyBindings, SeveralKeysPerActionReachTheGameAsItsKey) {
    KeyBindings bindings;
    std::string error;
    ASSERT_TRUE(bindings.bindFromText(Action::Fire, " Space ,LCTRL, rctrl", error)) << error;
    EXPECT_EQ(bindings.text(Action::Fire), "space, lctrl, rctrl");
    EXPECT_FALSE(bindings.isDefault(Action::Fire));
    for (const char* key : {"lctrl", "rctrl"}) {
        expectSent(bindings.resolve(typedKey(key, true)), typed("space", true), key);
        expectSent(bindings.resolve(typedKey(key, false)), typed("space", false), key);
    }
    expectSent(bindings.resolve(typed("space")), typed("space"), "space");

    // A laptop player's left hand: the letters move, the arrows no longer do.
    ASSERT_TRUE(bindings.bindFromText(Action::Left, "a", error)) << error;
    ASSERT_TRUE(bindings.bindFromText(Action::Right, "d", error)) << error;
    expectSent(bindings.resolve(typed("a")), typed("left"), "a");
    expectSent(bindings.resolve(typed("d", false)), typed("right", false), "d");
    EXPECT_EQ(bindings.resolve(typed("left")).kind, Kind::Ignore);
    EXPECT_EQ(bindings.resolve(typed("pad4")).kind, Kind::Ignore);
}

TEST(KeyBindings, AKeyTakenAwayFromTheGameStaysSilent) {
    KeyBindings bindings;
    std::string error;
    ASSERT_TRUE(bindings.bindFromText(Action::Fire, "lctrl", error)) << error;
    EXPECT_EQ(bindings.resolve(typed("space")).kind, Kind::Ignore);
    // Moving pause frees P to be an ordinary letter again.
    ASSERT_TRUE(bindings.bindFromText(Action::Pause, "f5", error)) << error;
    expectSent(bindings.resolve(typed("p")), typed("p"), "p");
    EXPECT_EQ(bindings.resolve(typedKey("f5")).kind, Kind::Pause);
}

TEST(KeyBindings, RefusedBindingsChangeNothing) {
    struct Case {
        Action action;
        const char* keys;
        const char* error;
    };
    const Case cases[] = {
        {Action::Fire, "space, left", "left already stands for left"},
        {Action::Sound, "1", "1 already stands for one-player"},
        {Action::Quit, "f12", "f12 is the window's own key"},
        {Action::Pause, "F1", "f1 is the window's own key"},
        {Action::Fire, "spcae", "unknown key 'spcae'"},
        {Action::Fire, "space,", "unknown key ''"},
        {Action::Fire, "", "unknown key ''"},
    };
    for (const Case& c : cases) {
        KeyBindings bindings;
        std::string error;
        EXPECT_FALSE(bindings.bindFromText(c.action, c.keys, error)) << c.keys;
        EXPECT_EQ(error, c.error) << c.keys;
        EXPECT_TRUE(bindings.isDefault(c.action)) << c.keys;
    }
    KeyBindings bindings;
    std::string error;
    EXPECT_FALSE(bindings.bind(Action::Fire, {}, error));
    EXPECT_EQ(error, "fire needs a key");
}

TEST(KeyBindings, NamesGoBothWays) {
    for (const char* name :
         {"a",    "z",      "0",     "9",    "space", "lctrl",    "rctrl",    "lalt",
          "ralt", "f2",     "f11",   "pad0", "pad5",  "padenter", "padslash", "home",
          "pgdn", "delete", "pause", "left", "grave", "key:e05b"}) {
        auto key = boundKeyFromName(name);
        ASSERT_TRUE(key) << name;
        EXPECT_EQ(boundKeyName(*key), name);
    }
    EXPECT_EQ(boundKeyFromName("A"), boundKeyFromName("a"));
    EXPECT_NE(boundKeyFromName("pad4"), boundKeyFromName("left"));
    EXPECT_FALSE(boundKeyFromName("ctrl+a"));
    EXPECT_EQ(actionFromName("two-players"), Action::TwoPlayers);
    EXPECT_FALSE(actionFromName("jump"));
}

}  // namespace
}  // namespace vex::hosts
