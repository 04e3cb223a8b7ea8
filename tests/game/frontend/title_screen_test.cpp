// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>
#include <optional>

#include "frontend_fixture.h"
#include "game/frontend/frontend.h"
#include "platform/host.h"

namespace vex::test {
namespace {

using platform::MouseButton;
using platform::ScreenMode;

// Plays the title screen against a script of timed events on the simulated machine. Each test
// first queues its key taps, clicks and snapshots, then calls runTitle(), which comes back only
// when the screen starts the game or ends the program. What was on show during the wait is read
// from the snapshots, and the outcome from the machine and gs afterwards. Every script therefore
// needs a last event that ends the wait, and it has to be queued before the run.
class TitleScreenTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // A valid stored choice, so the menu does not open by itself.
        gs.adapterChoice = 1;
        // Case counts here: InvalidSpeedOpensTheMenuByItself stores a capital "S" and gets the
        // menu instead of the title.
        gs.speedLetter = "m";
    }
    // The callback keeps a reference to the caller's optional, so that variable has to outlive the
    // run. It stays empty if the run ends before the given time, which is why the tests assert it
    // before reading it.
    void snapshotAt(double seconds, std::optional<TextScreen>& into) {
        atSeconds(seconds, [&into](platform::HostPort& m) { into = TextScreen::of(m); });
    }
    // Runs the title screen; true if it ended the program.
    bool runTitle() { return endsProgram(showTitleScreen); }
};

TEST_F(TitleScreenTest, ShowsTheScreenAndStartsOnAKey) {
    std::optional<TextScreen> shown;
    // The picture is taken half a second before the key, while the screen is still waiting.
    snapshotAt(0.5, shown);
    tapAt(1.0, kX);
    EXPECT_FALSE(runTitle());
    ASSERT_TRUE(shown);
    const TextScreen& s = *shown;

    EXPECT_EQ(s.text(1, 77, 3), "4.0");
    EXPECT_EQ(s.foreground(1, 77), 7);
    EXPECT_EQ(s.background(1, 77), 1);
    // The double-line box, columns 26 to 55, grey on red.
    const std::string top = "\xC9" + std::string(28, '\xCD') + "\xBB";
    const std::string bottom = "\xC8" + std::string(28, '\xCD') + "\xBC";
    EXPECT_EQ(s.text(2, 26, 30), top);
    EXPECT_EQ(s.text(4, 26, 30), bottom);
    // The inside adds up to the 28 cells of the top edge: 6 blanks, 15 for the spaced title with
    // its own end blanks, 7 blanks.
    EXPECT_EQ(s.text(3, 26, 30),
              "\xBA" + std::string(6, ' ') + " V E X A R O N " + std::string(7, ' ') + "\xBA");
    for (int c = 26; c <= 55; ++c) {
        EXPECT_EQ(s.foreground(3, c), 7);
        EXPECT_EQ(s.background(3, c), 4) << "column " << c;
    }
    // The cells just left and right of the box keep the screen's own background, so the red stops
    // at its edges.
    EXPECT_EQ(s.background(3, 25), 1);
    EXPECT_EQ(s.background(3, 56), 1);

    // The trailing blanks belong to the expected text and are compared too.
    const std::pair<int, const char*> lines[] = {
        {10, "Press the S key on this screen to select the graphics adapter being used. "},
        {11, "CGA, EGA, and VGA adapters are supported. VGA will use the 256 color mode.  "},
        {12, "The Microsoft mouse or compatable is also supported.  Make sure your mouse"},
        {13, "driver is installed before running the game.                              "},
        {15, "To move your base use the arrows keys on the numeric pad.  To fire use the"},
        {16, "space bar.  A bonus base will be awarded at 1500 points.  You can exit the"},
        {17, "game at any time with the ESC key.  Use the S key to toggle sound effects."},
    };
    for (const auto& [row, text] : lines) {
        EXPECT_EQ(s.text(row, 1, 3), "   ");
        EXPECT_EQ(s.text(row, 4, static_cast<int>(std::string(text).size())), text)
            << "row " << row;
        EXPECT_EQ(s.background(row, 4), 1);
    }
    // The prompt sits on row 25 and nothing scrolled.
    EXPECT_EQ(s.text(25, 20, 45), " Press any key or mouse button to start game ");
    // The prompt is 45 cells long and starts in column 20, so its last red cell is column 64 and
    // column 65 is plain background again.
    EXPECT_EQ(s.background(25, 20), 4);
    EXPECT_EQ(s.background(25, 64), 4);
    EXPECT_EQ(s.background(25, 65), 1);
    EXPECT_EQ(s.background(24, 20), 1);
    // Had writing on the bottom row scrolled the screen by one line, the prompt would show up
    // here.
    EXPECT_EQ(s.text(24, 1, 80), std::string(80, ' '));

    // The profile was applied: EGA graphics, sound on, the game's keyboard routine in place.
    EXPECT_EQ(machine().screenMode(), ScreenMode::Ega);
    EXPECT_EQ(machine().keyboardMode(), platform::KeyboardMode::Game);
    EXPECT_EQ(gs.soundOn, 1);
    EXPECT_EQ(gs.savedSoundOn, 1);
    EXPECT_EQ(gs.versionText, "4.0");
    EXPECT_EQ(gs.titleText, "VEXARON");
}

TEST_F(TitleScreenTest, EscapeEndsTheProgramOnAClearedTextScreen) {
    tapAt(0.5, kEsc);
    EXPECT_TRUE(runTitle());
    EXPECT_EQ(machine().screenMode(), ScreenMode::Text80);
    const TextScreen s = TextScreen::of(machine());
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(s.text(r, 1, 80), std::string(80, ' ')) << "row " << r;
        // Attribute 0x07 is grey on black, so the title's colours must be gone and not just its
        // characters. The first and last column stand for the whole row.
        EXPECT_EQ(s.attrs[r][1], 0x07);
        EXPECT_EQ(s.attrs[r][80], 0x07);
    }
}

// If the tap at 0.0 counted, the run would be over before 2.0 and the snapshot would stay empty.
// The final clock check shows that it was the tap at 3.0 that ended the wait.
TEST_F(TitleScreenTest, KeysTypedBeforeTheWaitAreThrownAway) {
    tapAt(0.0, kX);
    std::optional<TextScreen> later;
    snapshotAt(2.0, later);
    tapAt(3.0, kX);
    EXPECT_FALSE(runTitle());
    ASSERT_TRUE(later);
    EXPECT_EQ(later->text(25, 20, 6), " Press");
    EXPECT_GE(nowSeconds(), 3.0);
}

TEST_F(TitleScreenTest, BothCasesOfSOpenTheMenuAndTheTitleComesBack) {
    for (Key s : {kLowerS, kUpperS}) {
        SCOPED_TRACE(s.ascii);
        // Both passes use the same times counted from zero, so the fixture and the host are
        // renewed by hand before anything is queued.
        TearDown();
        SetUp();
        host_ = TestHost{};
        std::optional<TextScreen> before, inMenu, after;
        snapshotAt(0.5, before);
        tapAt(1.0, s);
        snapshotAt(1.5, inMenu);
        // Moving the highlight before Esc makes the check on the stored choice meaningful: a menu
        // that saved the highlighted line on leaving would change it.
        tapAt(2.0, kDown);
        tapAt(2.2, kEsc);
        snapshotAt(3.0, after);
        tapAt(3.5, kX);
        EXPECT_FALSE(runTitle());
        ASSERT_TRUE(before && inMenu && after);
        EXPECT_EQ(inMenu->text(7, 42, 23), " HARDWARE CONFIGURATION");
        EXPECT_TRUE(*after == *before);
        // Esc in the menu kept the stored choice.
        EXPECT_EQ(gs.speedLetter, "m");
        EXPECT_EQ(gs.adapterChoice, 1);
    }
}

TEST_F(TitleScreenTest, InvalidSpeedOpensTheMenuByItself) {
    // The adapter number from SetUp is still valid, so the speed letter alone is what brings up
    // the menu.
    gs.speedLetter = "S";
    std::optional<TextScreen> inMenu;
    snapshotAt(0.5, inMenu);
    tapAt(1.0, kEsc);  // leaving the menu without a choice brings it back
    // One Up followed by Enter lands on adapter 2 at speed "f". The title then waits again, and
    // the X at 2.5 starts the game.
    tapAt(1.5, kUp);
    tapAt(1.7, kEnter);
    tapAt(2.5, kX);
    EXPECT_FALSE(runTitle());
    ASSERT_TRUE(inMenu);
    EXPECT_EQ(inMenu->text(7, 42, 23), " HARDWARE CONFIGURATION");
    EXPECT_EQ(gs.adapterChoice, 2);
    EXPECT_EQ(gs.speedLetter, "f");
    EXPECT_EQ(machine().screenMode(), ScreenMode::Vga);
}

// One way of pressing the mouse buttons, and whether that alone should end the title screen.
struct ClickRun {
    const char* name;
    std::function<void(TitleScreenTest&)> click;
    bool starts;
};

TEST_F(TitleScreenTest, LeftOrRightClickStartsOtherButtonsDoNot) {
    const std::vector<ClickRun> runs = {
        {"left", [](TitleScreenTest& t) { t.clickAt(1.0, MouseButton::Left); }, true},
        {"right", [](TitleScreenTest& t) { t.clickAt(1.0, MouseButton::Right); }, true},
        {"middle", [](TitleScreenTest& t) { t.clickAt(1.0, MouseButton::Middle); }, false},
        {"left, pressed and released at one moment",
         [](TitleScreenTest& t) {
             // The button is already up again when time moves on, so the press has to be noticed
             // as an event and not by looking at the button's present state.
             t.buttonAt(1.0, MouseButton::Left, true);
             t.buttonAt(1.0, MouseButton::Left, false);
         },
         true},
        {"both",
         [](TitleScreenTest& t) {
             // Both presses share one moment, so neither button is ever down alone before the
             // other joins it.
             t.buttonAt(1.0, MouseButton::Left, true);
             t.buttonAt(1.0, MouseButton::Right, true);
             t.buttonAt(1.2, MouseButton::Left, false);
             t.buttonAt(1.2, MouseButton::Right, false);
         },
         false},
    };
    for (const ClickRun& run : runs) {
        SCOPED_TRACE(run.name);
        restartWithMouse();
        run.click(*this);
        tapAt(5.0, kX);  // ends the screen when the click did not
        EXPECT_FALSE(runTitle());
        if (run.starts) {
            // The click comes at 1.0 and the key at 5.0, so the time at the end tells which of the
            // two ended the wait.
            EXPECT_LT(nowSeconds(), 2.0);
        } else {
            EXPECT_GE(nowSeconds(), 5.0);
        }
    }
}

}  // namespace
}  // namespace vex::test
