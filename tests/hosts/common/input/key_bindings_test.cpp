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

// The plain way to weigh a file of bindings: every line again from the start after each
// refusal, until all that are left stand.
std::vector<std::pair<std::size_t, std::string>> bindAllAfresh(
    KeyBindings& bindings, const std::vector<KeyBindings::Line>& lines) {
    std::vector<std::pair<std::size_t, std::string>> refused;
    std::vector<bool> out(lines.size(), false);
    for (;;) {
        KeyBindings trial;
        std::string error;
        // Each action a line still names starts with none of its defaults: a raw key of its
        // own, which no line names, stands in for none.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!out[i])
                trial.bind(lines[i].action,
                           {*boundKeyFromName(
                               "key:e0" + std::to_string(10 + static_cast<int>(lines[i].action)))},
                           error);
        std::size_t failed = lines.size();
        for (std::size_t i = 0; i < lines.size() && failed == lines.size(); ++i)
            if (!out[i] && !trial.bindFromText(lines[i].action, lines[i].keys, error)) {
                refused.emplace_back(i, error);
                out[i] = true;
                failed = i;
            }
        if (failed == lines.size()) {
            bindings = trial;
            std::sort(refused.begin(), refused.end());
            return refused;
        }
    }
}

// However long the file, its lines are gone through a few times at most; and what stands is
// what weighing every line again after each refusal gives.
TEST(KeyBindings, AFileOfBindingsIsWeighedInAFewPasses) {
    std::vector<KeyBindings::Line> lines;
    // Thousands of lines no key can stand for; once background's are all refused its default b
    // comes back and refuses the line before, and so on down a chain to the first.
    lines.push_back({Action::Fire, "left"});
    lines.push_back({Action::Left, "s"});
    lines.push_back({Action::Sound, "b"});
    for (int i = 0; i < 5900; ++i)
        lines.push_back({i % 2 ? Action::Quit : Action::Background, "nokey" + std::to_string(i)});
    KeyBindings fast;
    std::size_t passes = 0;
    const auto refused = fast.bindAll(lines, &passes);
    EXPECT_LE(passes, kActionCount + 1);
    EXPECT_EQ(refused.size(), 5903u);
    EXPECT_EQ(fast, KeyBindings()) << "every action back at its default";

    // Small files of every kind of line, against the plain way.
    const char* keys[] = {"left", "right", "s", "esc", "q", "space", "1", "f12", "x", "nokey"};
    const Action actions[] = {Action::Left,  Action::Right, Action::Fire,
                              Action::Sound, Action::Quit,  Action::Background};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % below;
    };
    for (int file = 0; file < 500; ++file) {
        std::vector<KeyBindings::Line> small;
        for (std::uint32_t n = next(8); n > 0; --n)
            small.push_back({actions[next(6)], keys[next(10)]});
        KeyBindings weighed, afresh;
        const auto got = weighed.bindAll(small);
        const auto want = bindAllAfresh(afresh, small);
        EXPECT_EQ(got, want) << "file " << file;
        for (const ActionInfo& info : actionTable())
            EXPECT_EQ(weighed.text(info.action), afresh.text(info.action)) << "file " << file;
    }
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
