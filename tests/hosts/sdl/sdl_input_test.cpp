// SPDX-License-Identifier: GPL-3.0-or-later
// The window's input part driven through SDL's own queue: keys through the bindings, and the
// game-controller path with a pad SDL attaches itself (a virtual joystick), since no real pad
// is plugged into these machines: hot-plug, D-pad, stick and buttons reach the game as keys,
// and the Guide button opens the options menu, which then takes the pad.
#include "hosts/sdl/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "support/recorded_input.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

// The window as the input sees it: the menu opens and closes, its keys are noted, and with
// `settings` they drive it as the window's do.
class MenuWindow : public WindowEvents {
  public:
    explicit MenuWindow(OptionsMenu& menu) : menu_(menu) {}
    void act(const GateAction& action) override {
        if (action.kind == GateAction::Kind::OpenMenu) menu_.open();
        if (action.kind == GateAction::Kind::CloseMenu) menu_.close();
        if (action.kind == GateAction::Kind::MenuKey) menuKeys.push_back(action.menuKey);
        if (settings == nullptr) return;
        if (action.kind == GateAction::Kind::MenuKey) menu_.press(action.menuKey, *settings);
        if (action.kind == GateAction::Kind::MenuPadTyped)
            menu_.padPressed(action.padButton, *settings);
    }
    void windowChanged(WindowChange) override {}
    std::vector<MenuKey> menuKeys;
    WindowSettings* settings = nullptr;

  private:
    OptionsMenu& menu_;
};

class SdlInputRig : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(feed_.startRecording((dir_ / "record.txt").string(), "clock 00:00:00\n", error))
            << error;
        input_ = std::make_unique<SdlInput>();
        gate_.setBindings(&keys_);
        gate_.setPadBindings(&settings_.pad);
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
            GTEST_SKIP() << "no game controller support: " << SDL_GetError();
    }

    void attach() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index_, 0) << SDL_GetError();
        pump();  // the input opens the pad it is told of
        pad_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index_));
        ASSERT_NE(pad_, nullptr) << "the input did not open the new pad";
    }
    void detach() {
        SDL_JoystickDetachVirtual(index_);
        pad_ = nullptr;
        pump();
    }
    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(pad_, which, down ? 1 : 0);
        pump();
    }
    void tap(SDL_GameControllerButton which) {
        button(which, true);
        // SDL holds back a Guide release that comes within 250 ms, as a player's never does.
        if (which == SDL_CONTROLLER_BUTTON_GUIDE) SDL_Delay(260);
        button(which, false);
    }
    void axis(SDL_GameControllerAxis which, Sint16 value) {
        SDL_JoystickSetVirtualAxis(pad_, which, value);
        pump();
    }
    void pump() { input_->pump(machine_, now_ += platform::kNanosPerMilli, gate_, window_); }
    // A key of the window's keyboard, through SDL's queue.
    void tapKey(SDL_Scancode code, SDL_Keycode sym) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.type = type;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.scancode = code;
            event.key.keysym.sym = sym;
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
            pump();
        }
    }

    std::vector<std::string> recorded() {
        std::string error;
        EXPECT_TRUE(feed_.finish(now_, "", error)) << error;
        return test::recordedInput(dir_ / "record.txt");
    }

    test::ScratchDir dir_;
    platform::Machine machine_{test::systemFonts().text8x16, test::systemFonts().graphics8x8};
    InputFeed feed_;
    HostSync sync_;
    OptionsMenu menu_{sync_};
    KeyBindings keys_;
    WindowSettings settings_;
    InputGate gate_{feed_, sync_, &menu_};
    MenuWindow window_{menu_};
    std::unique_ptr<SdlInput> input_;
    platform::GameTime now_ = 0;
    int index_ = -1;
    SDL_Joystick* pad_ = nullptr;
};

class SdlInputPad : public SdlInputRig {};
class SdlInputKeys : public SdlInputRig {};

// Each key goes through the bindings; the host's keys (F1, the pause key in play) and whatever
// is typed while the menu is open never reach the game.
TEST_F(SdlInputKeys, EveryKeyGoesThroughTheBindingsAndTheHostKeepsItsOwn) {
    std::string error;
    ASSERT_TRUE(keys_.bindFromText(Action::Fire, "lctrl", error)) << error;
    ASSERT_TRUE(keys_.bindFromText(Action::Left, "a, left", error)) << error;
    tapKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    tapKey(SDL_SCANCODE_SPACE, SDLK_SPACE);  // bound to nothing now
    tapKey(SDL_SCANCODE_A, SDLK_a);
    // Away from play P is a letter, and the Pause key, which has no key of the PC's, is none.
    tapKey(SDL_SCANCODE_P, SDLK_p);
    tapKey(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
    EXPECT_FALSE(sync_.paused());
    machine_.installKeyboardHandler({});  // the game's own keyboard routine: play
    tapKey(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
    EXPECT_TRUE(sync_.pausedFor(PauseReason::Manual));
    tapKey(SDL_SCANCODE_P, SDLK_p);
    EXPECT_FALSE(sync_.paused());

    tapKey(SDL_SCANCODE_F1, SDLK_F1);
    ASSERT_TRUE(menu_.isOpen());
    tapKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    tapKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
    tapKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    tapKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    tapKey(SDL_SCANCODE_X, SDLK_x);
    EXPECT_EQ(window_.menuKeys, (std::vector<MenuKey>{MenuKey::Down, MenuKey::Right,
                                                      MenuKey::Choose, MenuKey::Back}));
    tapKey(SDL_SCANCODE_F1, SDLK_F1);
    EXPECT_FALSE(menu_.isOpen());

    EXPECT_EQ(recorded(), (std::vector<std::string>{"press space", "release space", "press left",
                                                    "release left", "press p", "release p"}));
}

TEST_F(SdlInputPad, APluggedInPadPlaysAndLetsGoOfAllWhenPulledOut) {
    attach();
    tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
    axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);  // down
    axis(SDL_CONTROLLER_AXIS_LEFTY, 2000);   // within the dead zone: let go
    tap(SDL_CONTROLLER_BUTTON_A);
    tap(SDL_CONTROLLER_BUTTON_B);
    tap(SDL_CONTROLLER_BUTTON_BACK);
    tap(SDL_CONTROLLER_BUTTON_START);  // the title screen: Enter
    // Pulled out while holding right and fire.
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    button(SDL_CONTROLLER_BUTTON_A, true);
    detach();
    // And plugged in again.
    attach();
    tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    std::vector<std::string> got = recorded();
    ASSERT_EQ(got.size(), 20u);
    // Pulled out, the pad lets go of both, in whichever order SDL reports them.
    if (got[16] == "release space") std::swap(got[16], got[17]);
    EXPECT_EQ(got,
              (std::vector<std::string>{
                  "press up",     "release up",    "press left",    "release left",  "press down",
                  "release down", "press space",   "release space", "press s",       "release s",
                  "press esc",    "release esc",   "press enter",   "release enter", "press right",
                  "press space",  "release right", "release space", "press left",    "release left",
              }));
}

// Guide opens the menu; while it is open the D-pad, A and B move about it and nothing reaches
// the game; Guide closes it again, and the game gets the stick that is pushed then.
TEST_F(SdlInputPad, GuideOpensTheMenuWhichTakesThePad) {
    attach();
    tap(SDL_CONTROLLER_BUTTON_GUIDE);
    ASSERT_TRUE(menu_.isOpen());
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    tap(SDL_CONTROLLER_BUTTON_A);
    tap(SDL_CONTROLLER_BUTTON_B);
    tap(SDL_CONTROLLER_BUTTON_BACK);
    tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
    tap(SDL_CONTROLLER_BUTTON_START);  // no meaning in the menu
    axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    EXPECT_EQ(window_.menuKeys,
              (std::vector<MenuKey>{MenuKey::Down, MenuKey::Right, MenuKey::Choose, MenuKey::Back,
                                    MenuKey::Back, MenuKey::Up}));
    tap(SDL_CONTROLLER_BUTTON_GUIDE);
    EXPECT_FALSE(menu_.isOpen());
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"press left", "release left", "press space",
                                                    "release space"}));
}

// A pad alone, its Guide the system's: X starts two players on the attract screen, and Start
// with Back held opens the options menu, neither reaching the game.
TEST_F(SdlInputPad, TwoPlayersAndTheMenuFromThePadAlone) {
    attach();
    machine_.setScreenMode(platform::ScreenMode::Vga);  // the attract screen
    tap(SDL_CONTROLLER_BUTTON_X);
    button(SDL_CONTROLLER_BUTTON_BACK, true);
    tap(SDL_CONTROLLER_BUTTON_START);
    button(SDL_CONTROLLER_BUTTON_BACK, false);
    EXPECT_TRUE(menu_.isOpen());
    EXPECT_EQ(recorded(), (std::vector<std::string>{"press 2", "release 2"}));
}

// Every pad button SDL names but the D-pad and Guide can be bound, the triggers as buttons too.
TEST_F(SdlInputPad, EveryOtherButtonAndTheTriggersCanFire) {
    attach();
    machine_.installKeyboardHandler({});  // play
    struct Case {
        const char* name;
        int button;  // or
        int trigger = -1;
    };
    const Case cases[] = {
        {"y", SDL_CONTROLLER_BUTTON_Y},
        {"lb", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
        {"rb", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {"lstick", SDL_CONTROLLER_BUTTON_LEFTSTICK},
        {"rstick", SDL_CONTROLLER_BUTTON_RIGHTSTICK},
        {"lt", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
        {"rt", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(settings_.pad.bindFromText(Action::Fire, c.name, error)) << error;
        if (c.trigger >= 0) {
            const auto trigger = static_cast<SDL_GameControllerAxis>(c.trigger);
            axis(trigger, 32767);
            axis(trigger, 25000);  // eased off, still past the point where it lets go
            axis(trigger, -32768);
        } else {
            tap(static_cast<SDL_GameControllerButton>(c.button));
        }
        expected.insert(expected.end(), {"press space", "release space"});
    }
    tap(SDL_CONTROLLER_BUTTON_A);  // fire's button no longer
    EXPECT_EQ(recorded(), expected);
}

// From the pad alone: Back with Start opens the menu, the D-pad and A go to Keys..., and the
// button pressed while an action is asked for is its new one; in play they then do their work.
TEST_F(SdlInputPad, KeysBindsThePadsButtonsFromThePadAlone) {
    attach();
    window_.settings = &settings_;
    machine_.installKeyboardHandler({});  // play
    button(SDL_CONTROLLER_BUTTON_BACK, true);
    tap(SDL_CONTROLLER_BUTTON_START);
    button(SDL_CONTROLLER_BUTTON_BACK, false);
    ASSERT_TRUE(menu_.isOpen());
    auto presses = [&](SDL_GameControllerButton which, int count) {
        for (int i = 0; i < count; ++i) tap(which);
    };
    presses(SDL_CONTROLLER_BUTTON_DPAD_UP, 3);  // Keys...
    tap(SDL_CONTROLLER_BUTTON_A);
    presses(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 4);  // Fire
    tap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(menu_.waitingForKey());
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    EXPECT_EQ(settings_.pad.text(Action::Fire), "rt");
    presses(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 7);  // Pause
    tap(SDL_CONTROLLER_BUTTON_A);
    tap(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    EXPECT_EQ(settings_.pad.text(Action::Pause), "rstick");
    presses(SDL_CONTROLLER_BUTTON_BACK, 2);  // to the main page, and out
    ASSERT_FALSE(menu_.isOpen());

    tap(SDL_CONTROLLER_BUTTON_START);  // no longer the pause
    EXPECT_FALSE(sync_.paused());
    tap(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    EXPECT_TRUE(sync_.pausedFor(PauseReason::Manual));
    tap(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    EXPECT_FALSE(sync_.paused());
    tap(SDL_CONTROLLER_BUTTON_A);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"press space", "release space"}));
}

}  // namespace
}  // namespace vex::hosts
