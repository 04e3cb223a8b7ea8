// SPDX-License-Identifier: GPL-3.0-or-later
// A gamepad reaches the game only as the keys it stands for, with the same scan codes.
#include <gtest/gtest.h>

#include "hosts/common/input/gamepad_map.h"
#include "hosts/common/input/key_names.h"

namespace vex::hosts {
namespace {

// Checks which key events a GamepadMapper returns for pad buttons, stick motion and an unplugged
// pad, and how padScreenOf tells the screen from the two modes. The mapper remembers what is held,
// so each mapper test starts from a fresh one and the order of its calls is part of what is
// tested. key() builds an expected event from a key's name and a pressed flag; it dereferences the
// lookup unchecked, so the name must be one keyFromName knows. expectKeys then compares the
// returned list with the expected one, element by element and in order.
platform::KeyEvent key(const char* name, bool pressed) {
    platform::KeyEvent event = *keyFromName(name);
    event.pressed = pressed;
    return event;
}

// ASSERT_EQ leaves only this helper, not the calling test: it keeps the loop from indexing past
// the shorter list, and the test's later steps still run. The failures are reported at these
// lines, so the text in where is what tells the steps apart.
void expectKeys(const GamepadMapper::Output& out, std::vector<platform::KeyEvent> expected,
                const std::string& where) {
    ASSERT_EQ(out.keys.size(), expected.size()) << where;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(out.keys[i].scanCode, expected[i].scanCode) << where;
        // The scan code alone is not enough: the left arrow and keypad 4 are both 0x4B, and only
        // the extended flag tells them apart.
        EXPECT_EQ(out.keys[i].extended, expected[i].extended) << where;
        EXPECT_EQ(out.keys[i].ascii, expected[i].ascii) << where;
        EXPECT_EQ(out.keys[i].pressed, expected[i].pressed) << where;
    }
}

TEST(GamepadMapper, ButtonsAreTheKeys) {
    struct Case {
        PadButton button;
        PadScreen screen;
        const char* key;
    };
    // The screen is part of the lookup: Start is enter on the front end but 1 on the attract
    // screen, while Back is esc on both screens listed here.
    const Case cases[] = {
        {PadButton::A, PadScreen::Play, "space"},
        {PadButton::B, PadScreen::Play, "s"},
        {PadButton::Back, PadScreen::Play, "esc"},
        {PadButton::Back, PadScreen::FrontEnd, "esc"},
        {PadButton::Start, PadScreen::FrontEnd, "enter"},
        {PadButton::Start, PadScreen::Attract, "1"},
        {PadButton::DpadUp, PadScreen::FrontEnd, "up"},
        {PadButton::DpadDown, PadScreen::FrontEnd, "down"},
        {PadButton::DpadLeft, PadScreen::Play, "left"},
        {PadButton::DpadRight, PadScreen::Play, "right"},
    };
    for (const Case& c : cases) {
        GamepadMapper pad;
        expectKeys(pad.button(c.button, true, c.screen), {key(c.key, true)}, c.key);
        expectKeys(pad.button(c.button, false, c.screen), {key(c.key, false)}, c.key);
    }
}

// In play Start is the pause, which the input gate decides: the mapper sends no key for it.
TEST(GamepadMapper, StartInPlaySendsNoKey) {
    GamepadMapper pad;
    EXPECT_TRUE(pad.button(PadButton::Start, true, PadScreen::Play).keys.empty());
    // The press sent nothing, so the release has no key to let go of and must be silent too.
    EXPECT_TRUE(pad.button(PadButton::Start, false, PadScreen::Play).keys.empty());
}

TEST(GamepadMapper, AReleaseLetsGoOfTheKeyItsPressSent) {
    GamepadMapper pad;
    // Start on the attract screen sends 1; the game begins before the button comes up.
    expectKeys(pad.button(PadButton::Start, true, PadScreen::Attract), {key("1", true)}, "press");
    // The release is called with Play, where Start stands for no key, and still has to give 1
    // back. The key comes from what the press sent, not from a new lookup; otherwise 1 would stay
    // down in the game.
    expectKeys(pad.button(PadButton::Start, false, PadScreen::Play), {key("1", false)}, "release");
    // A second press while held sends nothing more.
    pad.button(PadButton::A, true, PadScreen::Play);
    expectKeys(pad.button(PadButton::A, true, PadScreen::Play), {}, "again");
}

// Bound buttons send their action's key on the screens it counts on; two on one key, or a button
// with the stick on an arrow, hold it until all let go, and a pulled pad lets go of each once.
TEST(GamepadMapper, BoundButtonsSendTheirActionsKey) {
    PadBindings bound;
    std::string error;
    // Binding Fire replaces its default button, which is why A, space in the first test, sends
    // nothing below.
    ASSERT_TRUE(bound.bindFromText(Action::Fire, "y, lb", error)) << error;
    ASSERT_TRUE(bound.bindFromText(Action::Left, "rstick", error)) << error;
    ASSERT_TRUE(bound.bindFromText(Action::Background, "rb", error)) << error;
    GamepadMapper pad;
    const PadScreen play = PadScreen::Play;
    expectKeys(pad.button(PadButton::A, true, play, bound), {}, "a: bound to nothing now");
    expectKeys(pad.button(PadButton::Y, true, play, bound), {key("space", true)}, "y");
    // Space goes down with its first holder and up with its last: Y presses it, LB adds nothing,
    // Y's release leaves LB holding, and LB's release sends the one key up.
    expectKeys(pad.button(PadButton::LeftShoulder, true, play, bound), {}, "lb too");
    expectKeys(pad.button(PadButton::Y, false, play, bound), {}, "y up, lb holds");
    expectKeys(pad.button(PadButton::LeftShoulder, false, play, bound), {key("space", false)},
               "lb up");
    expectKeys(pad.button(PadButton::RightStick, true, play, bound), {key("left", true)}, "rstick");
    expectKeys(pad.axis(PadAxis::LeftX, -30000), {}, "stick left too");
    expectKeys(pad.button(PadButton::RightStick, false, play, bound), {}, "the stick holds");
    expectKeys(pad.axis(PadAxis::LeftX, 0), {key("left", false)}, "stick back");
    expectKeys(pad.button(PadButton::RightShoulder, true, play, bound), {}, "background in play");
    expectKeys(pad.button(PadButton::RightShoulder, false, play, bound), {}, "its release");
    // This button is not released again, so b is still down when the pad is pulled below.
    expectKeys(pad.button(PadButton::RightShoulder, true, PadScreen::Attract, bound),
               {key("b", true)}, "background on the attract screen");
    pad.button(PadButton::Y, true, play, bound);
    pad.button(PadButton::LeftShoulder, true, play, bound);
    pad.button(PadButton::RightStick, true, play, bound);
    // Three keys but four buttons are held: Y and LB share space, which must be released once. The
    // list is compared in order, and that order is not the order of pressing, since b went down
    // first and left last.
    expectKeys(pad.releaseAll(), {key("left", false), key("space", false), key("b", false)},
               "unplugged");
}

TEST(GamepadMapper, StickAndDpadHoldAnArrowTogether) {
    GamepadMapper pad;
    expectKeys(pad.axis(PadAxis::LeftX, -20000), {key("left", true)}, "stick left");
    expectKeys(pad.button(PadButton::DpadLeft, true, PadScreen::Play), {}, "dpad too");
    expectKeys(pad.axis(PadAxis::LeftX, 0), {}, "stick back, dpad holds");
    expectKeys(pad.button(PadButton::DpadLeft, false, PadScreen::Play), {key("left", false)},
               "dpad up");
    // Swinging straight across lets go of one side and presses the other.
    pad.axis(PadAxis::LeftX, -30000);
    // The release has to come before the press, so that the game does not see left and right down
    // together.
    expectKeys(pad.axis(PadAxis::LeftX, 30000), {key("left", false), key("right", true)}, "swing");
    // Positive Y is down. X is still far right from the swing, yet only the new key is reported,
    // as an axis call returns changes and not everything held.
    expectKeys(pad.axis(PadAxis::LeftY, 32767), {key("down", true)}, "down");
}

// Pressing and letting go have separate thresholds: the press comes somewhere above 15000 and by
// 17000, the release below 12000 and by 9000. So 15000 means "not pushed" on the way out and
// "still held" on the way back. With a single threshold, a stick resting near it would send a
// stream of presses and releases.
TEST(GamepadMapper, TheStickDoesNotFlickerAroundItsThreshold) {
    GamepadMapper pad;
    expectKeys(pad.axis(PadAxis::LeftX, 15000), {}, "not yet pushed");
    expectKeys(pad.axis(PadAxis::LeftX, 17000), {key("right", true)}, "pushed");
    expectKeys(pad.axis(PadAxis::LeftX, 15000), {}, "still held");
    expectKeys(pad.axis(PadAxis::LeftX, 12000), {}, "still held");
    expectKeys(pad.axis(PadAxis::LeftX, 9000), {key("right", false)}, "let go");
}

TEST(GamepadMapper, UnpluggedPadReleasesWhatItHeld) {
    GamepadMapper pad;
    pad.button(PadButton::A, true, PadScreen::Play);
    pad.axis(PadAxis::LeftX, 30000);
    expectKeys(pad.releaseAll(), {key("right", false), key("space", false)}, "unplugged");
    // The first call must also forget what was held, or a second one would release the same keys
    // again.
    expectKeys(pad.releaseAll(), {}, "nothing left");
}

TEST(PadScreen, TellsTheScreenFromModeAndKeyboard) {
    using platform::KeyboardMode;
    using platform::ScreenMode;
    // Under the system's keyboard routine the screen mode decides: 80-column text is the front
    // end, VGA or CGA graphics the attract screen. The game's own keyboard routine marks play.
    EXPECT_EQ(padScreenOf(ScreenMode::Text80, KeyboardMode::System), PadScreen::FrontEnd);
    EXPECT_EQ(padScreenOf(ScreenMode::Vga, KeyboardMode::System), PadScreen::Attract);
    EXPECT_EQ(padScreenOf(ScreenMode::Cga, KeyboardMode::System), PadScreen::Attract);
    EXPECT_EQ(padScreenOf(ScreenMode::Ega, KeyboardMode::Game), PadScreen::Play);
}

}  // namespace
}  // namespace vex::hosts
