// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "game/graphics/graphics.h"
#include "game/input/input.h"
#include "game/state/game_state.h"
#include "support/machine_fixture.h"

namespace vex::test {
namespace {

using platform::ScreenMode;

// Checks what applyHardwareProfile() makes of an adapter number, a speed letter and the command
// line. Each test goes through apply(), which fills in those inputs and runs the profile, and then
// reads the results from gs and the machine. Tests that apply more than one profile reset gs in
// between, so that a value left by the last one cannot pass for a fresh result.
class HardwareProfileTest : public MachineTest {
  protected:
    void apply(int adapter, const char* speed, const std::string& commandLine = "") {
        gs.adapterChoice = static_cast<i16>(adapter);
        gs.speedLetter = speed;
        commandLineText = commandLine;
        // Set on each call because the tests replace gs as a whole between cases, which drops it.
        gs.keyboardHandlerCode = kKeyboardHandlerWords;
        applyHardwareProfile();
    }
    void TearDown() override {
        // The command line text lives outside gs, so resetting gs does not clear it and it would
        // carry over into the next test.
        commandLineText.clear();
        MachineTest::TearDown();
    }
};

TEST_F(HardwareProfileTest, CommandLineNumberReplacesCellDelay) {
    // Slow VGA alone gives 900.
    struct Case {
        const char* text;
        int cellDelay;
    };
    // Halves round to the even number: 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0. Zero, negative
    // numbers and text without a number leave the 900 alone, yet 0.4 is accepted and becomes 0, so
    // the test for a positive value looks at the number before rounding. Leading blanks and
    // trailing words are ignored, and large values stop at 32767, the most an i16 holds.
    const Case cases[] = {
        {"50", 50}, {"2.5", 2},  {"3.5", 4},       {"0.4", 0},         {"0.5", 0},
        {"0", 900}, {"-5", 900}, {"abc", 900},     {"", 900},          {"  12 fast", 12},
        {"+7", 7},  {".75", 1},  {"99999", 32767}, {"32767.4", 32767},
    };
    for (const Case& c : cases) {
        gs = GameState{};
        apply(2, "s", c.text);
        EXPECT_EQ(gs.cellDelay, c.cellDelay) << "command line \"" << c.text << "\"";
        EXPECT_EQ(gs.bombVisits, 5) << "only cellDelay changes";
    }
}

TEST_F(HardwareProfileTest, CommandLineNumberHoldsForEveryAdapterAndSpeed) {
    for (int adapter = 0; adapter <= 2; ++adapter) {
        for (const char* speed : {"s", "m", "f"}) {
            gs = GameState{};
            apply(adapter, speed, "50");
            // The number wins in all nine combinations, including those whose own delay is only 1.
            EXPECT_EQ(gs.cellDelay, 50) << adapter << speed;
        }
    }
}

TEST_F(HardwareProfileTest, CellDelayPerAdapterAndSpeed) {
    struct Case {
        int adapter;
        const char* speed;
        int cellDelay;
    };
    // The values follow no formula: slow gives 600, 300 and 900 for adapters 0, 1 and 2, while at
    // medium only adapter 0 differs from 1.
    const Case cases[] = {{0, "f", 1}, {1, "f", 1},   {2, "f", 1},   {0, "m", 25}, {1, "m", 1},
                          {2, "m", 1}, {0, "s", 600}, {1, "s", 300}, {2, "s", 900}};
    for (const Case& c : cases) {
        gs = GameState{};
        apply(c.adapter, c.speed);
        EXPECT_EQ(gs.cellDelay, c.cellDelay) << c.adapter << c.speed;
    }
}

// A copy of the speed settings, taken so that two profiles can be compared after gs has been
// reset. The order of the values matters only in that speedValues() fills it the same way each
// time; a setting not listed there is not compared.
struct SpeedValues {
    int values[9];
    bool operator==(const SpeedValues&) const = default;
};

SpeedValues speedValues() {
    return {{gs.cellDelay, gs.shipSpeed, gs.bombFallStep, gs.baseStep, gs.mouseSteps,
             gs.missileStep, gs.bombVisits, gs.marchStepSize, gs.aimedDropOdds}};
}

TEST_F(HardwareProfileTest, HighSpeedIsTheSameOnEgaAndVgaButMediumIsNot) {
    apply(1, "f");
    const SpeedValues fastEga = speedValues();
    gs = GameState{};
    apply(2, "f");
    EXPECT_TRUE(fastEga == speedValues());
    // Fixed numbers next to the comparison, since two profiles that both left everything at zero
    // would also be equal.
    EXPECT_EQ(gs.missileStep, 4);
    EXPECT_EQ(gs.baseStep, 3);

    gs = GameState{};
    apply(1, "m");
    // Medium trades one for the other: adapter 1 has bomb step 3 and 2 mouse steps, adapter 2 has
    // 2 and 3.
    EXPECT_EQ(gs.bombFallStep, 3);
    EXPECT_EQ(gs.mouseSteps, 2);
    gs = GameState{};
    apply(2, "m");
    EXPECT_EQ(gs.bombFallStep, 2);
    EXPECT_EQ(gs.mouseSteps, 3);
}

TEST_F(HardwareProfileTest, AdapterSetsModeColoursAndKeyboard) {
    struct Case {
        int adapter;
        ScreenMode mode;
        int missileColour, scoreColour, messageColour, fragmentColourRange;
    };
    const Case cases[] = {
        {0, ScreenMode::Cga, 3, 0, 0, 3},
        {1, ScreenMode::Ega, 11, 14, 14, 16},
        {2, ScreenMode::Vga, 68, 97, 24, 100},
        // A damaged record: anything else looks like VGA.
        {7, ScreenMode::Vga, 68, 97, 24, 100},
        {-1, ScreenMode::Vga, 68, 97, 24, 100},
    };
    for (const Case& c : cases) {
        gs = GameState{};
        apply(c.adapter, "s");
        EXPECT_EQ(machine().screenMode(), c.mode) << c.adapter;
        EXPECT_EQ(gs.missileColour, c.missileColour) << c.adapter;
        EXPECT_EQ(gs.scoreColour, c.scoreColour) << c.adapter;
        EXPECT_EQ(gs.messageColour, c.messageColour) << c.adapter;
        EXPECT_EQ(gs.fragmentColourRange, c.fragmentColourRange) << c.adapter;
        EXPECT_EQ(machine().keyboardMode(), platform::KeyboardMode::Game) << c.adapter;
    }
}

TEST_F(HardwareProfileTest, DamagedAdapterNumberTakesVgaSpeedAndSprites) {
    apply(7, "s");
    EXPECT_EQ(gs.cellDelay, 900);
    EXPECT_EQ(gs.aimedDropOdds, 40);
    // A shield 16 pixels wide marks the VGA set, as the other two sets have 17. The ship's height
    // of 9 rules out only the CGA set, where it is 10.
    EXPECT_EQ(platform::spriteWidth(platform::AdapterFormat::Vga, gs.images.shieldImage), 16);
    EXPECT_EQ(platform::spriteHeight(gs.images.mysteryShipImage), 9);
}

}  // namespace
}  // namespace vex::test
