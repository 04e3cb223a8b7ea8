// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>

#include "game/graphics/graphics.h"
#include "game/input/input.h"
#include "game/settings/numeric_text.h"
#include "game/state/game_state.h"

namespace vex {

namespace {

// One column of the speed table.
struct SpeedColumn {
    // The columns below are filled by position, so changing the order here silently moves their
    // numbers to other settings. In kMediumCga, for example, 25 is cellDelay and 1 is shipSpeed.
    i16 cellDelay, shipSpeed, bombFallStep, baseStep, mouseSteps, missileStep, bombVisits,
        marchStepSize, aimedDropOdds;
};

constexpr SpeedColumn kFastCga{1, 2, 4, 2, 2, 3, 3, 4, 30};
// At the fast speed EGA and VGA share one column; at the other two speeds each adapter has its
// own.
constexpr SpeedColumn kFastEgaVga{1, 2, 4, 3, 1, 4, 3, 4, 30};
constexpr SpeedColumn kMediumCga{25, 1, 2, 1, 3, 2, 5, 3, 30};
constexpr SpeedColumn kMediumEga{1, 2, 3, 2, 2, 2, 5, 3, 40};
constexpr SpeedColumn kMediumVga{1, 2, 2, 1, 3, 1, 5, 3, 40};
constexpr SpeedColumn kSlowCga{600, 1, 1, 1, 3, 2, 8, 2, 40};
constexpr SpeedColumn kSlowEga{300, 1, 2, 1, 3, 1, 5, 2, 60};
constexpr SpeedColumn kSlowVga{900, 1, 2, 1, 3, 1, 5, 2, 40};

void setSpeedValues(const SpeedColumn& c) {
    gs.cellDelay = c.cellDelay;
    gs.shipSpeed = c.shipSpeed;
    gs.bombFallStep = c.bombFallStep;
    gs.baseStep = c.baseStep;
    gs.mouseSteps = c.mouseSteps;
    gs.missileStep = c.missileStep;
    gs.bombVisits = c.bombVisits;
    gs.marchStepSize = c.marchStepSize;
    gs.aimedDropOdds = c.aimedDropOdds;
}

// An adapter number other than 0 or 1 gets the VGA values. A letter other than f, m or s changes
// nothing, so the values from before stay in force.
void chooseSpeedValues() {
    const int adapter = gs.adapterChoice;
    if (gs.speedLetter == "f") {
        setSpeedValues(adapter == 0 ? kFastCga : kFastEgaVga);
    } else if (gs.speedLetter == "m") {
        setSpeedValues(adapter == 0 ? kMediumCga : adapter == 1 ? kMediumEga : kMediumVga);
    } else if (gs.speedLetter == "s") {
        setSpeedValues(adapter == 0 ? kSlowCga : adapter == 1 ? kSlowEga : kSlowVga);
    }
}

// Has to follow chooseSpeedValues, which sets cellDelay itself and would overwrite the typed
// value. A text that does not begin with a number reads as 0 and keeps the table's delay.
void applyCommandLineDelay() {
    const double value = numericValue(commandLineText);
    // The limit comes before the narrowing cast: 40000 becomes 32767 instead of wrapping to a
    // negative delay.
    if (value > 0) gs.cellDelay = static_cast<i16>(toInt16Clamped(value));
}

// Filled by position as well: the EGA row starts with missile 11, bomb 5 and explosion 15. A new
// colour needs a value in all three rows and a line in setColours.
struct AdapterColours {
    i16 missile, bomb, explosion, shotBurst, fragmentRange, score, label, highScore, table, prompt,
        quitHint, credit, message, lives;
};

constexpr AdapterColours kCgaColours{3, 1, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr AdapterColours kEgaColours{11, 5, 15, 12, 16, 14, 2, 4, 2, 13, 12, 9, 14, 3};
constexpr AdapterColours kVgaColours{68, 40, 65, 12, 100, 97, 43, 47, 53, 64, 89, 92, 24, 60};

void setColours(const AdapterColours& c) {
    gs.missileColour = c.missile;
    gs.bombColour = c.bomb;
    gs.explosionColour = c.explosion;
    gs.shotBurstColour = c.shotBurst;
    gs.fragmentColourRange = c.fragmentRange;
    gs.scoreColour = c.score;
    gs.labelColour = c.label;
    gs.highScoreColour = c.highScore;
    gs.tableColour = c.table;
    gs.promptColour = c.prompt;
    gs.quitHintColour = c.quitHint;
    gs.creditColour = c.credit;
    gs.messageColour = c.message;
    gs.livesColour = c.lives;
}

void setUpAdapter() {
    if (gs.adapterChoice == 1) {
        // The sprite set and the screen mode must name the same adapter, as the images are packed
        // in that adapter's own format.
        loadSpriteSet(1);
        pc().setScreenMode(platform::ScreenMode::Ega);
        setColours(kEgaColours);
    } else if (gs.adapterChoice == 0) {
        loadSpriteSet(0);
        pc().setScreenMode(platform::ScreenMode::Cga);
        setColours(kCgaColours);
        // The palette belongs to the CGA graphics mode, so it is chosen once that mode is on.
        pc().chooseCgaPalette(0, 0);
    } else {
        // A damaged record may hold any number; it gets the VGA look like adapter 2.
        loadSpriteSet(2);
        pc().setScreenMode(platform::ScreenMode::Vga);
        setColours(kVgaColours);
    }
}

}  // namespace

// The order matters: the typed delay replaces the table's, and buildShapeImages draws and captures
// on the screen, so the mode and the colours must be set before it. The adapter and speed letter
// in gs must already hold the player's choice.
void applyHardwareProfile() {
    chooseSpeedValues();
    applyCommandLineDelay();
    setUpAdapter();
    installKeyboardHandler();
    buildShapeImages();
}

}  // namespace vex
