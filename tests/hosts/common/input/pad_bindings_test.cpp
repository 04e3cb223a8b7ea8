// SPDX-License-Identifier: GPL-3.0-or-later
// Pad buttons stand for actions screen by screen: what the pad has always done by default, and
// bindings that would make one button mean two things on one screen refused.
#include "hosts/common/input/pad_bindings.h"

#include <gtest/gtest.h>

namespace vex::hosts {
namespace {

TEST(PadBindings, TheDefaultsAreWhatThePadAlwaysDid) {
    struct Case {
        PadButton button;
        PadScreen screen;
        std::optional<Action> action;
    };
    const Case cases[] = {
        {PadButton::A, PadScreen::FrontEnd, Action::Fire},
        {PadButton::A, PadScreen::Play, Action::Fire},
        {PadButton::B, PadScreen::Attract, Action::Sound},
        {PadButton::Back, PadScreen::Play, Action::Quit},
        {PadButton::Start, PadScreen::FrontEnd, Action::Enter},
        {PadButton::Start, PadScreen::Attract, Action::OnePlayer},
        {PadButton::Start, PadScreen::Play, Action::Pause},
        {PadButton::X, PadScreen::Attract, Action::TwoPlayers},
        {PadButton::X, PadScreen::Play, std::nullopt},
        {PadButton::X, PadScreen::FrontEnd, std::nullopt},
        {PadButton::Y, PadScreen::Play, std::nullopt},
        {PadButton::RightTrigger, PadScreen::Play, std::nullopt},
        {PadButton::DpadLeft, PadScreen::Play, std::nullopt},
        {PadButton::Guide, PadScreen::Play, std::nullopt},
    };
    const PadBindings pad;
    for (const Case& c : cases)
        EXPECT_EQ(pad.actionOf(c.button, c.screen), c.action)
            << static_cast<int>(c.button) << " on screen " << static_cast<int>(c.screen);
}

TEST(PadBindings, BindsByNameAndRefusesWhatWouldClash) {
    struct Case {
        Action action;
        const char* text;
        const char* error;  // "" when taken
        const char* after;  // the action's buttons then
    };
    const Case cases[] = {
        {Action::Fire, "Y, rt, lstick", "", "y, rt, lstick"},
        {Action::Fire, " lb ,  lb ", "", "lb"},
        {Action::Pause, "none", "", "none"},
        {Action::Pause, "", "", "none"},
        // Enter counts on the title and menu, two players on the attract screen: no clash.
        {Action::Enter, "x", "", "x"},
        {Action::Fire, "start", "start already stands for enter", "a"},
        {Action::OnePlayer, "x", "x already stands for two-players", "start"},
        {Action::Sound, "guide", "unknown pad button 'guide'", "b"},
        {Action::Sound, "up", "unknown pad button 'up'", "b"},
        {Action::Sound, "b,", "unknown pad button ''", "b"},
    };
    for (const Case& c : cases) {
        PadBindings pad;
        std::string error;
        EXPECT_EQ(pad.bindFromText(c.action, c.text, error), *c.error == '\0') << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(pad.text(c.action), c.after) << c.text;
    }
    PadBindings pad;
    std::string error;
    EXPECT_FALSE(pad.bind(Action::Fire, {PadButton::DpadUp}, error));
    EXPECT_EQ(pad.text(Action::Fire), "a");
}

}  // namespace
}  // namespace vex::hosts
