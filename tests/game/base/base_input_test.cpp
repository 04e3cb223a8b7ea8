// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/base/base.h"
#include "support/play_fixture.h"

namespace vex::test {
namespace {

using platform::LatchByte;

// Starts each test in a one-player game with the base at column 10. A step of 3 makes the expected
// columns easy to follow: one move right ends at 13.
class BaseInputTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        startOnePlayerGame();
        gs.baseStep = 3;
    }
    void latch(LatchByte which, int value) {
        machine().writeLatch(which, static_cast<std::uint8_t>(value));
    }
    // Counts base-coloured pixels in a box 14 wide and 9 high, both ends included, so a whole base
    // gives 126.
    int baseAt(int x) const { return pixelsOf(kBaseColour, x, 176, x + 13, 184); }
};

// The first poll spends itself on the shot and clears only that request. The arrow bit stays set,
// so the second poll moves the base from 10 to 13.
TEST_F(BaseInputTest, FireWinsOverAnArrowAndTheMoveFollowsNextPoll) {
    latch(LatchByte::FireRequest, 1);
    latch(LatchByte::ArrowBits, 1);
    pollPlayerInput();
    EXPECT_EQ(gs.missileGone, 0);
    EXPECT_EQ(gs.missileX, 16);
    EXPECT_EQ(gs.missileY, 171);
    EXPECT_EQ(pixelsOf(kMissileColour, 16, 171, 16, 174), 4);
    EXPECT_EQ(gs.shotCounter, -5.0f);
    EXPECT_EQ(gs.baseX, 10);
    EXPECT_EQ(machine().latch(LatchByte::FireRequest), 0);
    pollPlayerInput();
    EXPECT_EQ(gs.baseX, 13);
    EXPECT_EQ(baseAt(13), 14 * 9);
}

// Bits 1 and 2 together cancel out, so the poll goes on to the other requests: sound on the first,
// quit on the second.
TEST_F(BaseInputTest, BothArrowsHeldLetSoundAndQuitThrough) {
    latch(LatchByte::ArrowBits, 3);
    latch(LatchByte::SoundToggleRequest, 1);
    latch(LatchByte::QuitRequest, 1);
    pollPlayerInput();
    EXPECT_EQ(gs.baseX, 10);
    EXPECT_EQ(gs.soundOn, 1);
    EXPECT_EQ(gs.livesLeft, 3) << "one case per poll";
    pollPlayerInput();
    EXPECT_EQ(gs.livesLeft, 0);
    EXPECT_EQ(gs.playerCount, 1);
    EXPECT_EQ(machine().latch(LatchByte::QuitRequest), 0);
}

// From 11 a full step would reach 8, so the base stops at 10. The toggle stays latched for a later
// poll.
TEST_F(BaseInputTest, AHeldArrowHoldsBackTheSoundToggle) {
    latch(LatchByte::ArrowBits, 2);
    latch(LatchByte::SoundToggleRequest, 1);
    gs.baseX = gs.prevBaseX = 11;  // 3 to the left would pass the edge
    // The base is drawn by Xor, so the row is cleared and the picture put where prevBaseX says, or
    // the move's erase would leave stray pixels. Column 24, the old picture's last, must end dark.
    machine().filledBox(0, 176, 319, 184, 0);
    machine().putImage(11, 176, gs.images.baseImage, platform::PutAction::Xor);
    pollPlayerInput();
    EXPECT_EQ(gs.baseX, 10);
    EXPECT_EQ(baseAt(10), 14 * 9);
    EXPECT_EQ(litPixels(24, 176, 30, 184), 0);
    EXPECT_EQ(gs.soundOn, 0);
    EXPECT_EQ(machine().latch(LatchByte::SoundToggleRequest), 1);
}

// Drawing again at 10 erases the first base. Three polls are an odd number: a single Xor per poll,
// without its matching erase, would leave the base blank, while two would hide that.
TEST_F(BaseInputTest, PushingAgainstTheRightEdgeRedrawsInPlace) {
    machine().putImage(10, 176, gs.images.baseImage, platform::PutAction::Xor);
    gs.baseX = gs.prevBaseX = 265;
    machine().putImage(265, 176, gs.images.baseImage, platform::PutAction::Xor);
    latch(LatchByte::ArrowBits, 1);
    for (int i = 0; i < 3; ++i) pollPlayerInput();
    EXPECT_EQ(gs.baseX, 265);
    EXPECT_EQ(baseAt(265), 14 * 9);
    EXPECT_EQ(litPixels(0, 176, 319, 184), 14 * 9);
}

TEST_F(BaseInputTest, STwiceBetweenPollsTogglesOnce) {
    // The latch holds one request however often S went down.
    latch(LatchByte::SoundToggleRequest, 1);
    latch(LatchByte::SoundToggleRequest, 1);
    pollPlayerInput();
    // A request left standing would switch the sound back off here.
    pollPlayerInput();
    EXPECT_EQ(gs.soundOn, 1);
}

TEST_F(BaseInputTest, ARefusedShotStillConsumesTheRequest) {
    struct Case {
        const char* name;
        int missileGone;
        int livesLeft;
    };
    for (const Case& k : {Case{"missile in flight", 0, 3}, Case{"no bases left", 1, 0}}) {
        SCOPED_TRACE(k.name);
        gs.missileGone = static_cast<i16>(k.missileGone);
        gs.livesLeft = static_cast<i16>(k.livesLeft);
        // With the sound off, an unchanged tone count would prove nothing.
        gs.soundOn = 1;
        const float shots = gs.shotCounter;
        const std::size_t tones = machine().toneLog().size();
        latch(LatchByte::FireRequest, 1);
        pollPlayerInput();
        EXPECT_EQ(gs.shotCounter, shots);
        EXPECT_EQ(machine().toneLog().size(), tones) << "no sound";
        EXPECT_EQ(machine().latch(LatchByte::FireRequest), 0);
        EXPECT_EQ(pixelsOf(kMissileColour, 0, 8, 319, 199), 0);
    }
}

// The key arrives as a keyboard event, not through a latch, and ends the demo by taking livesLeft
// to 0.
TEST_F(BaseInputTest, DemoPilotEndsOnAnyKeyWithoutMovingOrFiring) {
    gs.demoMode = 1;
    gs.baseX = gs.prevBaseX = 100;
    machine().keyEvent({0x1E, false, true, 'a'});
    pollPlayerInput();
    EXPECT_EQ(gs.livesLeft, 0);
    EXPECT_EQ(gs.baseX, 100);
    EXPECT_EQ(gs.missileGone, 1);
}

}  // namespace
}  // namespace vex::test
