// SPDX-License-Identifier: GPL-3.0-or-later
// The input gate fed event sequences as a window or the page would, with the real feed,
// pause, options menu and machine: what reached the game is read from the feed's record.
#include "hosts/common/input/input_gate.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/input/key_names.h"
#include "support/machine_fixture.h"
#include "support/recorded_input.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

using platform::MouseButton;

PadButton padButtonNamed(const std::string& name) {
    if (auto bindable = padButtonFromName(name)) return *bindable;
    const std::pair<const char*, PadButton> names[] = {
        {"up", PadButton::DpadUp},     {"down", PadButton::DpadDown},
        {"left", PadButton::DpadLeft}, {"right", PadButton::DpadRight},
        {"guide", PadButton::Guide},
    };
    for (const auto& [text, button] : names)
        if (name == text) return button;
    ADD_FAILURE() << "no pad button " << name;
    return PadButton::Other;
}

class GateRig {
  public:
    GateRig() {
        std::string error;
        EXPECT_TRUE(feed_.startRecording(record().string(), "clock 00:00:00\n", error)) << error;
        gate_.setBindings(&settings_.keys);
        gate_.setPadBindings(&settings_.pad);
    }
    // "fire=y,lb pause=none": the pad's bindings for the rig's run.
    void bindPad(const std::string& text) {
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            const std::size_t equals = word.find('=');
            auto action = actionFromName(word.substr(0, equals));
            ASSERT_TRUE(action) << word;
            std::string error;
            ASSERT_TRUE(settings_.pad.bindFromText(*action, word.substr(equals + 1), error))
                << word << ": " << error;
        }
    }
    std::filesystem::path record() const { return dir_.path() / "record.txt"; }

    // One event, as a host hands it over, then the end of that batch. The steps:
    //   play            the game's keyboard routine takes over (a game begins)
    //   attract         the attract screen: graphics, the system's keyboard routine
    //   +NAME -NAME     a key of the keyboard down and up; +enter/alt with an Alt key held,
    //                   +c/ctrl with a Ctrl key
    //   m+NAME m-NAME   a mouse button; move: the mouse moves right
    //   p+NAME p-NAME   a button of the pad (its host.conf names, up down left right guide)
    //   stick stick0    the pad's stick pushed right and let go
    //   blur focus      the window loses and gets back the focus
    //   button          the page's pause button
    void step(const std::string& text) {
        now_ += platform::kNanosPerMilli;
        const bool down = text.find('+') != std::string::npos;
        const std::string name = text.substr(text.find_first_of("+-") + 1);
        if (text == "play") {
            machine_.installKeyboardHandler({});
        } else if (text == "attract") {
            machine_.setScreenMode(platform::ScreenMode::Vga);
        } else if (text == "blur" || text == "focus") {
            gate_.focus(machine_, now_, text == "focus");
        } else if (text == "button") {
            gate_.pauseAsked(machine_);
        } else if (text == "move") {
            act(gate_.mouseMove(5, 0));
        } else if (text == "stick" || text == "stick0") {
            gate_.padAxis(machine_, now_, 0, PadAxis::LeftX, text == "stick" ? 30000 : 0);
        } else if (text[0] == 'm') {
            const MouseButton button = name == "left"    ? MouseButton::Left
                                       : name == "right" ? MouseButton::Right
                                                         : MouseButton::Middle;
            act(gate_.mouseButton(machine_, now_, button, down));
        } else if (text[0] == 'p') {
            act(gate_.padButton(machine_, now_, 0, padButtonNamed(name), down));
        } else {
            const bool alt = name.ends_with("/alt"), ctrl = name.ends_with("/ctrl");
            const std::string keyName = name.substr(0, name.find('/'));
            auto key = keyFromName(keyName);
            if (auto bound = boundKeyFromName(keyName); !key && bound)
                key = platform::KeyEvent{bound->scanCode, bound->extended, true, 0};
            ASSERT_TRUE(key) << text;
            key->pressed = down;
            act(gate_.key(machine_, now_, *key, {alt, false, ctrl}));
        }
        gate_.endOfEvents(machine_, now_);
    }
    void steps(const std::string& text) {
        std::istringstream words(text);
        for (std::string word; words >> word;) step(word);
    }
    // What the host does with the gate's answers: the menu is the real one.
    void act(const GateAction& action) {
        actions_.push_back(action);
        switch (action.kind) {
            case GateAction::Kind::OpenMenu:
                return menu_.open();
            case GateAction::Kind::CloseMenu:
                return menu_.close();
            case GateAction::Kind::MenuKey:
                menu_.press(action.menuKey, settings_);
                return;
            case GateAction::Kind::MenuTyped:
                menu_.keyPressed(action.typed, settings_);
                return;
            case GateAction::Kind::MenuPadTyped:
                menu_.padPressed(action.padButton, settings_);
                return;
            default:
                return;
        }
    }
    std::vector<std::string> received() {
        std::string error;
        EXPECT_TRUE(feed_.finish(now_, "", error)) << error;
        return test::recordedInput(record());
    }

    test::ScratchDir dir_;
    platform::Machine machine_{test::systemFonts().text8x16, test::systemFonts().graphics8x8};
    InputFeed feed_;
    HostSync sync_;
    WindowSettings settings_;
    OptionsMenu menu_{sync_};
    InputGate gate_{feed_, sync_, &menu_};
    platform::GameTime now_ = 0;
    std::vector<GateAction> actions_;
};

struct Case {
    const char* name;
    const char* steps;
    std::vector<std::string> received;
    bool pausedAtEnd = false;
    const char* pad = "";  // the pad's bindings, as GateRig::bindPad takes them
};

TEST(InputGate, WhatTheGameReceives) {
    const Case cases[] = {
        {"keys in play",
         "play +right -right +space -space",
         {"press right", "release right", "press space", "release space"}},
        {"P pauses in play and resumes", "play +p -p", {}, true},
        {"P and Pause away from play: P is a letter, Pause no key of the PC's",
         "+p -p +pause -pause",
         {"press p", "release p"}},
        {"a key held through P is still held after",
         "play +right +p -p +p -p -right",
         {"press right", "release right"}},
        {"a key held through Pause, resumed by the pad's Start",
         "play +right +pause p+start -right",
         {"press right", "release right"}},
        {"let go while paused: let go on resume",
         "play +right +p -p -right +p",
         {"press right", "release right"}},
        {"pressed while paused and still down: pressed on resume",
         "play +p -p +left +p -p",
         {"press left"}},
        {"pressed and let go while paused: never seen", "play +p -p +space -space +p -p", {}},
        {"Start pauses play and holds the D-pad's arrow",
         "play p+right p+start p-start p+start p-start p-right",
         {"press right", "release right"}},
        {"Start on the title screen is Enter", "p+start p-start", {"press enter", "release enter"}},
        {"on the attract screen Start is one player, X two",
         "attract p+start p-start p+x p-x",
         {"press 1", "release 1", "press 2", "release 2"}},
        {"Back alone is Esc, once let go", "play p+back p-back", {"press esc", "release esc"}},
        {"Start with Back held opens the menu; neither reaches the game",
         "play p+back p+start p-start p-back",
         {},
         true},
        {"the page's pause button works only in play", "button play button", {}, true},
        {"focus lost lets go once; a key down when it comes back counts again",
         "play +right blur -right focus +right -right",
         {"press right", "release right", "press right", "release right"}},
        {"focus lost pauses until it comes back", "play blur +space", {}, true},
        {"a button held through a pause stays held",
         "play m+left +p -p +p -p m-left",
         {"mouse-down left", "mouse-up left"}},
        {"a click while paused reaches the game not at all", "play +p -p m+left m-left +p -p", {}},
        {"a button pressed while paused and held on resume",
         "play +p -p m+right +p -p m-right",
         {"mouse-down right", "mouse-up right"}},
        {"the mouse moves nothing while paused",
         "play move +p -p move +p -p move",
         {"mouse-move 5 0", "mouse-move 5 0"}},
        {"keyboard and pad on one key: let go when both are",
         "play +right p+right -right p-right",
         {"press right", "release right"}},
        {"a key held through the menu is still held after",
         "play +right +f1 -f1 +f1 -f1 -right",
         {"press right", "release right"}},
        {"the menu takes every key, click and pad button",
         "play +f1 -f1 +space -space m+left m-left p+a p-a +left -left stick stick0 +esc -esc",
         {}},
        {"Esc that closes the menu is not the game's while held",
         "play +f1 -f1 +esc +p -esc",
         {},
         true},
        {"Guide opens the menu, and only the menu closes it",
         "play p+guide p-guide +p -p",
         {},
         true},
        {"a button bound to fire fires; the button it replaced is silent",
         "play p+y p-y p+a p-a",
         {"press space", "release space"},
         false,
         "fire=y"},
        {"two buttons on fire: the game lets go when both are",
         "play p+y p+lb p-y p-lb",
         {"press space", "release space"},
         false,
         "fire=y,lb"},
        {"a shoulder on right holds the arrow with the stick",
         "play p+rb stick p-rb stick0",
         {"press right", "release right"},
         false,
         "right=rb"},
        {"the pause on a shoulder: Start in play is nothing, the shoulder pauses",
         "play p+start p-start p+lb p-lb",
         {},
         true,
         "pause=lb"},
        {"the attract screen's buttons follow their bindings",
         "attract p+y p-y p+rstick p-rstick p+x p-x",
         {"press 1", "release 1", "press 2", "release 2"},
         false,
         "one-player=y two-players=rstick"},
        {"Back alone does what it is bound to, once let go",
         "play p+back p-back",
         {"press s", "release s"},
         false,
         "quit=y sound=back"},
        {"Back bound to the pause pauses play when let go",
         "play p+back p-back",
         {},
         true,
         "quit=none pause=back"},
        {"Start with Back held opens the menu whatever both are bound to",
         "play p+back p+start p-start p-back",
         {},
         true,
         "enter=lb one-player=lb pause=lb fire=start quit=rb sound=back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GateRig rig;
        rig.bindPad(c.pad);
        rig.steps(c.steps);
        EXPECT_EQ(rig.received(), c.received);
        EXPECT_EQ(rig.sync_.paused(), c.pausedAtEnd);
    }
}

// A key given to Fire in the menu is the answer to the menu, and fires as soon as it closes.
TEST(InputGate, AKeyBoundInTheMenuFiresOnceItCloses) {
    GateRig rig;
    // F1, up three times to Keys, down four to Fire, choose it, then X.
    rig.steps("play +f1 -f1 +up -up +up -up +up -up +enter -enter");
    for (int i = 0; i < 4; ++i) rig.steps("+down -down");
    rig.steps("+enter -enter");
    ASSERT_TRUE(rig.menu_.waitingForKey());
    rig.steps("+x -x");
    EXPECT_EQ(rig.settings_.keys.text(Action::Fire), "x");
    rig.steps("+esc -esc +esc -esc");  // back to the main page, then out
    ASSERT_FALSE(rig.menu_.isOpen());
    rig.steps("+x -x +space -space");
    EXPECT_EQ(rig.received(), (std::vector<std::string>{"press space", "release space"}));
}

// The pad alone binds in the menu: the button pressed while Keys... asks is the answer, one
// another action holds is refused, the D-pad cancels, and the new button fires once it closes.
TEST(InputGate, APadButtonBoundInTheMenuFiresOnceItCloses) {
    GateRig rig;
    const std::string toFire = "p+up p-up p+up p-up p+up p-up p+a p-a" +
                               std::string(
                                   " p+down p-down p+down p-down p+down p-down p+down "
                                   "p-down p+a p-a");
    rig.steps("play p+guide p-guide " + toFire);
    ASSERT_TRUE(rig.menu_.waitingForKey());
    rig.steps("p+y p-y");
    EXPECT_EQ(rig.settings_.pad.text(Action::Fire), "y");
    rig.steps("p+a p-a p+start p-start");
    EXPECT_EQ(rig.settings_.pad.text(Action::Fire), "y");
    EXPECT_EQ(rig.menu_.lines(rig.settings_).back().text,
              "Refused: start already stands for enter");
    rig.steps("p+a p-a p+down p-down");
    EXPECT_FALSE(rig.menu_.waitingForKey());
    EXPECT_EQ(rig.settings_.pad.text(Action::Fire), "y");
    rig.steps("p+guide p-guide");
    ASSERT_FALSE(rig.menu_.isOpen());
    rig.steps("p+a p-a p+y p-y");
    EXPECT_EQ(rig.received(), (std::vector<std::string>{"press space", "release space"}));
}

// F9, F10, F12 and Alt+Enter are the window's, and Ctrl+C ends the program as in a terminal;
// the game gets the Ctrl key alone.
TEST(InputGate, TheWindowsOwnKeysAreTheHostsAction) {
    GateRig rig;
    rig.steps("play +f9 -f9 +f10 -f10 +f12 -f12 +enter/alt -enter +lctrl +c/ctrl -c -lctrl");
    std::vector<GateAction::Kind> kinds;
    std::vector<WindowKey> keys;
    for (const GateAction& action : rig.actions_) {
        if (action.kind != GateAction::Kind::None) kinds.push_back(action.kind);
        if (action.kind == GateAction::Kind::WindowKey) keys.push_back(action.windowKey);
    }
    EXPECT_EQ(keys, (std::vector<WindowKey>{WindowKey::VolumeDown, WindowKey::VolumeUp,
                                            WindowKey::Screenshot, WindowKey::Fullscreen}));
    ASSERT_EQ(kinds.size(), 5u);
    EXPECT_EQ(kinds.back(), GateAction::Kind::Quit);
    EXPECT_EQ(rig.received(), (std::vector<std::string>{"press lctrl", "release lctrl"}));
}

// With the game's input off (a replay being watched), nothing reaches the game and nothing
// pauses it: every key but the window's own comes back to the host, with Shift if held.
TEST(InputGate, WithTheGamesInputOffNothingReachesIt) {
    GateRig rig;
    rig.gate_.setGameInput(false);
    rig.steps("play +right -right m+left m-left move p+start p-start p+a stick +f12 -f12 +p -p");
    rig.act(rig.gate_.key(rig.machine_, rig.now_, *keyFromName("left"), {false, true}));
    std::vector<std::pair<GateAction::Kind, std::string>> got;
    for (const GateAction& action : rig.actions_)
        if (action.kind != GateAction::Kind::None)
            got.emplace_back(action.kind, boundKeyName(action.typed) + (action.shift ? "+" : ""));
    using Kind = GateAction::Kind;
    const std::vector<std::pair<GateAction::Kind, std::string>> expected{
        {Kind::Spare, "right"},
        {Kind::WindowKey, "key:00"},
        {Kind::Spare, "p"},
        {Kind::Spare, "left+"}};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(rig.sync_.paused());
    EXPECT_EQ(rig.received(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vex::hosts
