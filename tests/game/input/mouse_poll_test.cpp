// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/base/base.h"
#include "game/input/input.h"
#include "support/play_fixture.h"

namespace vex::test {
namespace {

using platform::MouseButton;

// Checks how one poll of the mouse turns motion and buttons into base movement and shots. SetUp
// starts a one-player game with a mouse present and fixed step sizes; each test then feeds motion
// or buttons to the machine, calls the poll and looks at gs and the screen. gs.missileGone is 1
// while no missile is in flight and 0 once a shot has been fired. Motion waits in the machine
// until a poll takes it, whereas a button stays down until the test releases it.
class MousePollTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        startOnePlayerGame();
        gs.mousePresent = 1;
        gs.baseStep = 3;
        gs.mouseSteps = 3;
        machine().mouseReset();
    }
    void placeBase(int x) {
        // The base is drawn with XOR, so its strip is blanked first; otherwise an earlier base
        // would mix with the new one.
        machine().filledBox(0, 176, 319, 184, 0);
        gs.baseX = gs.prevBaseX = static_cast<i16>(x);
        machine().putImage(x, 176, gs.images.baseImage, platform::PutAction::Xor);
    }
    int baseAt(int x) const { return pixelsOf(kBaseColour, x, 176, x + 13, 184); }
};

TEST_F(MousePollTest, SidewaysMotionMovesMouseStepsTimesWhateverItsSize) {
    struct Case {
        // A poll moves 3 mouse steps of 3 pixels, so 100 becomes 109 for a motion of 1 as well as
        // 250. Near the edges the result is held: 262 stops at 265 instead of 271, and 12 stops at
        // 10 instead of 3. Vertical motion alone moves nothing.
        int startX, dx, dy, endX;
    } cases[] = {
        {100, 1, 0, 109},  {100, 250, 0, 109}, {100, -1, 0, 91}, {100, -90, 40, 91},
        {100, 0, 25, 100}, {262, 5, 0, 265},   {12, -7, 0, 10},  // the edges hold it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        placeBase(c.startX);
        machine().mouseMove(c.dx, c.dy);
        serviceMouse();
        EXPECT_EQ(gs.baseX, c.endX);
        // 126 pixels fill the whole 14 by 9 box, so the base arrived complete at its new place.
        EXPECT_EQ(baseAt(c.endX), 14 * 9);
        EXPECT_EQ(gs.missileGone, 1);
        EXPECT_EQ(machine().mouseMotion().dx, 0) << "each poll takes the counts";
    }
}

TEST_F(MousePollTest, HeldButtonFiresOnlyInPollsWithoutSidewaysMotion) {
    placeBase(100);
    machine().mouseButton(MouseButton::Left, true);
    machine().mouseMove(4, 0);
    serviceMouse();
    EXPECT_EQ(gs.missileGone, 1) << "moving: no shot";
    EXPECT_EQ(gs.baseX, 109);

    // The first poll used up the motion, so this one sees only the held button.
    serviceMouse();
    ASSERT_EQ(gs.missileGone, 0) << "still: the held button fires";
    // The shot starts 6 pixels to the right of the base's left edge at 109.
    EXPECT_EQ(gs.missileX, 115);
    EXPECT_EQ(gs.shotCounter, -5.0f);

    serviceMouse();
    EXPECT_EQ(gs.shotCounter, -5.0f) << "no second shot while the first flies";

    // The missile ends; the button still held fires the next one.
    machine().putImage(gs.missileX, gs.missileY, gs.images.missileImage, platform::PutAction::Xor);
    // Goes together with the XOR above, which takes the missile's picture away; while this flag is
    // 0 a held button fires nothing.
    gs.missileGone = 1;
    serviceMouse();
    EXPECT_EQ(gs.missileGone, 0);
    EXPECT_EQ(gs.shotCounter, -4.0f);
}

TEST_F(MousePollTest, AnyButtonDownFiresAndReleasedButtonsDoNot) {
    struct Case {
        const char* name;
        std::vector<MouseButton> down;
        bool fires;
    } cases[] = {
        {"none", {}, false},
        {"left", {MouseButton::Left}, true},
        {"right", {MouseButton::Right}, true},
        {"middle", {MouseButton::Middle}, true},
        {"left and right", {MouseButton::Left, MouseButton::Right}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placeBase(100);
        // A missile left from the last case would block this one's shot, so both the flag and the
        // picture above the base are cleared.
        gs.missileGone = 1;
        machine().filledBox(0, 160, 319, 175, 0);
        for (MouseButton b : c.down) machine().mouseButton(b, true);
        serviceMouse();
        EXPECT_EQ(gs.missileGone, c.fires ? 0 : 1);
        // Released again so that the next case starts with no button down.
        for (MouseButton b : c.down) machine().mouseButton(b, false);
    }
}

TEST_F(MousePollTest, WithoutADriverOrInTheDemoTheMouseIsNotRead) {
    placeBase(100);
    gs.mousePresent = 0;
    machine().mouseMove(6, 0);
    machine().mouseButton(MouseButton::Left, true);
    serviceMouse();
    EXPECT_EQ(gs.baseX, 100);
    EXPECT_EQ(gs.missileGone, 1);

    gs.mousePresent = 1;
    gs.demoMode = 1;
    pollPlayerInput();
    // The 6 counts from the mouseMove above are still waiting, so neither the poll without a
    // driver nor the one in the demo took them.
    EXPECT_EQ(machine().mouseMotion().dx, 6) << "the demo game never asks the driver";
}

}  // namespace
}  // namespace vex::test
