// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include "frontend_fixture.h"
#include "game/frontend/frontend.h"

namespace vex::test {
namespace {

using platform::MouseButton;

// Drives the menu box with scripted keys and mouse events, mostly through showHardwareMenu(). The
// menu blocks until it is left, so events and snapshots are queued first at fixed times; the
// choice is then read from gs.adapterChoice and gs.speedLetter. Drawing is checked by copying the
// text page into a TextScreen while the box is open and comparing it with expected cells or with
// the page before.
class MenuBoxTest : public FrontendTest {
  protected:
    // A text screen with a different character and colour in every cell, so that any cell
    // the menu fails to restore shows.
    void fillScreen() {
        machine().textColour(7, 1);
        machine().clearScreen();
        for (int r = 1; r <= 24; ++r) {
            machine().textColour(r % 16, r % 8);
            machine().locate(r, 1);
            std::string line;
            // The codes run from 33 to 122 and each row is shifted by 7 against the one above, so
            // text put back in the wrong place differs. Row 6, column 40 gives 33 + 82 = 115, an
            // 's'.
            for (int c = 1; c <= 80; ++c) line += static_cast<char>('!' + (r * 7 + c) % 90);
            machine().print(line, false);
        }
    }
    // The callback keeps a reference to the target, which must therefore outlive the menu call
    // that triggers it.
    void snapshotAt(double seconds, TextScreen& into) {
        atSeconds(seconds, [&into](platform::HostPort& m) { into = TextScreen::of(m); });
    }
};

// Keys typed in the hardware menu and the item they end on (0 = left with Esc).
struct KeyRun {
    const char* name;
    std::vector<Key> keys;
    float expected;
};

TEST_F(MenuBoxTest, KeysMoveTheHighlightWrapBothWaysAndChoose) {
    const std::vector<KeyRun> runs = {
        {"enter at once", {kEnter}, 1},
        {"up from 1 wraps to 9", {kUp, kEnter}, 9},
        {"down nine times wraps to 1",
         {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter},
         1},
        {"down four times", {kDown, kDown, kDown, kDown, kEnter}, 5},
        {"up then down twice", {kUp, kDown, kDown, kEnter}, 2},
        {"escape after moving", {kDown, kDown, kEsc}, 0},
        {"other keys ignored", {kX, kOne, kDown, kX, kEnter}, 2},
    };
    for (const KeyRun& run : runs) {
        SCOPED_TRACE(run.name);
        // Each run needs a new machine and state and an empty script, or keys and choices of the
        // run before would leak in.
        TearDown();
        SetUp();
        host_ = TestHost{};
        double t = 0.1;
        for (const Key& k : run.keys) {
            tapAt(t, k);
            // Each tap is released after 0.05 s, so steps of 0.2 s keep the keys from overlapping.
            t += 0.2;
        }
        gs.mousePresent = 0;
        showHardwareMenu();
        // runMenuBox's result reaches the settings through showHardwareMenu; read it back
        // by the choice it made.
        if (run.expected == 0) {
            EXPECT_EQ(gs.speedLetter, "");
        } else {
            const int choice = static_cast<int>(run.expected);
            // The nine items are three adapters with three speeds each. Item 5 gives (5 - 1) / 3 =
            // 1 and letter (5 - 1) % 3 = 1, 'm'; item 9 gives 2 and 'f'.
            EXPECT_EQ(gs.adapterChoice, (choice - 1) / 3);
            EXPECT_EQ(gs.speedLetter, std::string(1, "smf"[(choice - 1) % 3]));
        }
    }
}

TEST_F(MenuBoxTest, EscapeKeepsTheEarlierChoice) {
    gs.adapterChoice = 2;
    gs.speedLetter = "f";
    // Moving the highlight first shows that a move alone does not change the settings.
    tapAt(0.1, kDown);
    tapAt(0.3, kEsc);
    showHardwareMenu();
    EXPECT_EQ(gs.adapterChoice, 2);
    EXPECT_EQ(gs.speedLetter, "f");
}

TEST_F(MenuBoxTest, DrawsTheHardwareBoxAndRestoresTheScreenUnderIt) {
    fillScreen();
    const TextScreen before = TextScreen::of(machine());
    // The event times are absolute, so they are counted from the moment the screen has been
    // filled.
    const double t0 = nowSeconds();
    TextScreen open, moved;
    // Taken before the Down key at 0.4, so it shows the box as it opens.
    snapshotAt(t0 + 0.3, open);
    tapAt(t0 + 0.4, kDown);
    snapshotAt(t0 + 0.6, moved);
    tapAt(t0 + 0.8, kEnter);
    showHardwareMenu();
    // Compares characters and attributes of the whole page, so a changed cell outside the box
    // fails too.
    EXPECT_TRUE(TextScreen::of(machine()) == before);

    // Frame: columns 40 to 66, rows 6 to 18, in blue on light grey.
    EXPECT_EQ(open.chars[6][40], 201);
    EXPECT_EQ(open.chars[6][41], 205);
    EXPECT_EQ(open.chars[6][66], 187);
    // Column 67 here, and row 19 below, lie just outside the frame and must still show the filled
    // pattern.
    EXPECT_EQ(open.chars[6][67], before.chars[6][67]);
    EXPECT_EQ(open.chars[7][40], 186);
    EXPECT_EQ(open.chars[7][66], 186);
    EXPECT_EQ(open.chars[8][40], 186);
    // Row 8 is the line between the title in row 7 and the nine items in rows 9 to 17.
    EXPECT_EQ(open.chars[8][41], 196);
    EXPECT_EQ(open.chars[8][65], 196);
    EXPECT_EQ(open.chars[8][66], 186);
    EXPECT_EQ(open.chars[17][40], 186);
    EXPECT_EQ(open.chars[18][40], 200);
    EXPECT_EQ(open.chars[18][66], 188);
    EXPECT_EQ(open.chars[19][40], before.chars[19][40]);
    EXPECT_EQ(open.foreground(6, 40), 1);
    EXPECT_EQ(open.background(6, 40), 7);
    // The 23-character title starts two columns right of the left edge.
    EXPECT_EQ(open.text(7, 41, 25), "  HARDWARE CONFIGURATION ");
    EXPECT_EQ(open.foreground(7, 43), 1);
    // Items are padded to 23 characters and fill columns 42 to 64, which leaves one free column on
    // each side inside the frame.
    EXPECT_EQ(open.text(9, 42, 23), "   CGA -  Low speed    ");
    EXPECT_EQ(open.text(13, 42, 23), "   EGA - Medium speed  ");
    EXPECT_EQ(open.text(17, 42, 23), "   VGA - High speed    ");
    // Item 1 highlighted black on red, the others black on grey.
    EXPECT_EQ(open.foreground(9, 45), 0);
    EXPECT_EQ(open.background(9, 45), 4);
    EXPECT_EQ(open.background(10, 45), 7);
    // After one Down the highlight is on item 2 only.
    EXPECT_EQ(moved.background(9, 45), 7);
    EXPECT_EQ(moved.background(10, 45), 4);
    EXPECT_EQ(moved.foreground(10, 45), 0);
    // Enter on item 2 chooses the first adapter with the second speed.
    EXPECT_EQ(gs.speedLetter, "m");
    EXPECT_EQ(gs.adapterChoice, 0);
}

TEST_F(MenuBoxTest, WidthFollowsTheLongestText) {
    MenuBox menu;
    // The first entry is the title and the empty one ends the list, so there are two items and the
    // text after it must not appear.
    menu.items = {"T", "a", "longer item", "", "not shown"};
    menu.topRow = 2;
    menu.leftColumn = 5;
    menu.boxBackground = 7;
    menu.boxForeground = 1;
    menu.itemForeground = 0;
    menu.highlightBackground = 4;
    TextScreen open;
    snapshotAt(0.3, open);
    // Up from item 1 must wrap to 2, the last item before the empty entry, and not to the end of
    // the array.
    tapAt(0.4, kUp);
    tapAt(0.6, kEnter);
    EXPECT_EQ(runMenuBox(menu), 2.0f);
    // 11 + 2 inside the frame: columns 5 to 19; two items, so the bottom is on row 7.
    EXPECT_EQ(open.chars[2][5], 201);
    // The left edge, 13 columns inside and the right edge take columns 5 to 19, since 5 + 13 + 1 =
    // 19.
    EXPECT_EQ(open.chars[2][19], 187);
    EXPECT_EQ(open.chars[2][20], 0x20);
    EXPECT_EQ(open.chars[6][5], 186);
    EXPECT_EQ(open.chars[7][5], 200);
    EXPECT_EQ(open.chars[7][19], 188);
    EXPECT_EQ(open.text(8, 5, 1), " ");
    // Title column: 5 + round(13/2 - 1/2 + 1) = 12.
    EXPECT_EQ(open.text(3, 12, 1), "T");
    EXPECT_EQ(open.text(5, 7, 11), "a          ");
    EXPECT_EQ(open.text(6, 7, 11), "longer item");
}

// Mouse runs in the hardware menu: the item chosen or 0.
struct MouseRun {
    const char* name;
    std::function<void(MenuBoxTest&)> script;
    std::string expectedSpeed;  // "" = left without a choice
    int expectedAdapter;
};

TEST_F(MenuBoxTest, MouseButtonsAndVerticalMotion) {
    const std::vector<MouseRun> runs = {
        {"left is enter", [](MenuBoxTest& t) { t.clickAt(0.6, MouseButton::Left); }, "s", 0},
        {"right is escape", [](MenuBoxTest& t) { t.clickAt(0.6, MouseButton::Right); }, "", 0},
        {"middle is escape", [](MenuBoxTest& t) { t.clickAt(0.6, MouseButton::Middle); }, "", 0},
        {"both are escape",
         [](MenuBoxTest& t) {
             t.buttonAt(0.6, MouseButton::Left, true);
             t.buttonAt(0.6, MouseButton::Right, true);
             t.buttonAt(0.7, MouseButton::Left, false);
             t.buttonAt(0.7, MouseButton::Right, false);
         },
         "", 0},
        {"18 counts are not enough",
         [](MenuBoxTest& t) {
             // The two moves add up to exactly 18, which must not yet move the highlight; 10 + 9 =
             // 19 in the next case does.
             t.moveAt(0.6, 0, 9);
             t.moveAt(0.7, 0, 9);
             t.clickAt(0.9, MouseButton::Left);
         },
         "s", 0},
        {"passing 18 moves down one line",
         [](MenuBoxTest& t) {
             t.moveAt(0.6, 0, 10);
             t.moveAt(0.7, 0, 9);
             t.clickAt(0.9, MouseButton::Left);
         },
         "m", 0},
        {"one big motion moves one line",
         [](MenuBoxTest& t) {
             // The 500 counts hold many times 18, yet one motion may move the highlight by a
             // single line.
             t.moveAt(0.6, 0, 500);
             t.clickAt(0.9, MouseButton::Left);
         },
         "m", 0},
        {"alternating motion adds up, last direction decides",
         [](MenuBoxTest& t) {
             t.moveAt(0.6, 0, 10);
             // The sizes add up without their signs, 10 + 10 = 20, and the last move was upwards,
             // so item 1 wraps to item 9: VGA, fast.
             t.moveAt(0.7, 0, -10);
             t.clickAt(0.9, MouseButton::Left);
         },
         "f", 2},
        {"sideways motion is ignored",
         [](MenuBoxTest& t) {
             t.moveAt(0.6, 400, 0);
             t.clickAt(0.9, MouseButton::Left);
         },
         "s", 0},
        {"motion while a button is held does not move the highlight",
         [](MenuBoxTest& t) {
             t.buttonAt(0.6, MouseButton::Left, true);
             // 100 counts would be enough to move the highlight if the button were up.
             t.moveAt(0.65, 0, 100);
             t.buttonAt(0.8, MouseButton::Left, false);
         },
         "s", 0},
    };
    for (const MouseRun& run : runs) {
        SCOPED_TRACE(run.name);
        restartWithMouse();
        // The motion total outlives a menu, so each run has to start from zero for its counts to
        // hold.
        gs.menuMotion = 0;
        run.script(*this);
        showHardwareMenu();
        EXPECT_EQ(gs.speedLetter, run.expectedSpeed);
        EXPECT_EQ(gs.adapterChoice, run.expectedAdapter);
        // The menu waits for the release; otherwise the same press could act on whatever reads the
        // mouse next.
        EXPECT_EQ(machine().mouseButtons(), 0) << "returned before the button was released";
    }
}

TEST_F(MenuBoxTest, MotionBeforeTheMenuOpensIsThrownAway) {
    machine().setMousePresent(true);
    gs.mousePresent = 1;
    // These 300 counts are far over the limit, so if they were kept, the click would choose item 2
    // or another instead of item 1.
    machine().mouseMove(0, 300);
    clickAt(0.2, MouseButton::Left);
    showHardwareMenu();
    EXPECT_EQ(gs.speedLetter, "s");
}

TEST_F(MenuBoxTest, MotionTotalCarriesOverToTheNextMenu) {
    machine().setMousePresent(true);
    gs.mousePresent = 1;
    // The box takes about 0.1 s to draw; motion comes once it is open.
    moveAt(0.5, 0, 12);
    // Leaving with the right button must not clear the 12 counts collected so far.
    clickAt(0.7, MouseButton::Right);
    showHardwareMenu();
    EXPECT_FLOAT_EQ(gs.menuMotion, 12.0f);
    // Seven counts are too few alone, but 12 + 7 = 19 passes 18 and moves to item 2. The clock
    // runs on between the menus, so these times lie after the first one has closed.
    moveAt(1.5, 0, 7);
    clickAt(1.7, MouseButton::Left);
    showHardwareMenu();
    EXPECT_EQ(gs.speedLetter, "m");
}

}  // namespace
}  // namespace vex::test
