// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <utility>

#include "game/frontend/frontend.h"
#include "game/graphics/graphics.h"
#include "game/input/input.h"
#include "game/settings/settings.h"
#include "game/state/game_state.h"
#include "platform/host.h"

namespace vex {

namespace {

// Shows the opening screen, sees that a valid speed is chosen, then waits for a key or mouse
// button and either leaves the program or prepares the game for the chosen hardware. The wait runs
// on gs.lastKey, which both readKey and readMouseChoice fill. The stored hardware choice is loaded
// before its speed letter is tested, and applyHardwareProfile comes last because it works from
// that choice.
std::string boxRow(unsigned char left, unsigned char fill, unsigned char right) {
    return std::string(1, static_cast<char>(left)) + std::string(28, static_cast<char>(fill)) +
           std::string(1, static_cast<char>(right));
}

// Any other text, an empty one included, sends showTitleScreen to the hardware menu.
bool speedLetterValid() {
    return gs.speedLetter == "s" || gs.speedLetter == "m" || gs.speedLetter == "f";
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

void drawTitleScreen() {
    pc().textColour(7, 1);
    pc().clearScreen();

    pc().textColour(7, 12);
    // Each row is 28 characters plus two frame characters, so the frame covers columns 26 to 55.
    printAt(2, 26, boxRow(201, 205, 187), true);
    printAt(3, 26, boxRow(186, ' ', 186), true);
    printAt(4, 26, boxRow(200, 205, 188), true);
    const std::string spacedTitle = " V E X A R O N ";
    // Centred in the 28 columns inside the frame, columns 27 to 54.
    printAt(3, 27 + (28 - static_cast<int>(spacedTitle.size())) / 2, spacedTitle, true);

    pc().textColour(7, 1);
    printAt(1, 77, gs.versionText, true);
    const std::pair<int, const char*> kInstructions[] = {
        {10, "Press the S key on this screen to select the graphics adapter being used. "},
        {11, "CGA, EGA, and VGA adapters are supported. VGA will use the 256 color mode.  "},
        {12, "The Microsoft mouse or compatable is also supported.  Make sure your mouse"},
        {13, "driver is installed before running the game.                              "},
        {15, "To move your base use the arrows keys on the numeric pad.  To fire use the"},
        {16, "space bar.  A bonus base will be awarded at 1500 points.  You can exit the"},
        {17, "game at any time with the ESC key.  Use the S key to toggle sound effects."},
    };
    for (const auto& [row, text] : kInstructions) printAt(row, 4, text, true);

    pc().textColour(7, 12);
    // No line end: on the last row it would scroll the screen.
    printAt(25, 20, " Press any key or mouse button to start game ", false);
}

}  // namespace

// Returns only when a game is to start; Esc leaves by throwing ProgramExit instead.
void showTitleScreen() {
    saveKeyboardVector();
    gs.soundOn = 1;
    gs.savedSoundOn = 1;
    gs.versionText = "4.0";
    gs.titleText = "VEXARON";

    drawTitleScreen();

    // Changes nothing unless the settings were opened earlier, as loadHighScore does. Esc in the
    // menu below keeps an invalid letter, so the menu simply opens again.
    loadHardwareChoice();
    // Only the speed is checked; a damaged adapter number is taken as read.
    while (!speedLetterValid()) showHardwareMenu();
    flushBiosKeyboard();

    gs.lastKey.clear();
    while (gs.lastKey.empty()) {
        gs.lastKey = pc().readKey();
        // A mouse button sets lastKey to "1" or "2", replacing a key read in the same pass;
        // neither is S or Esc, so it starts the game.
        readMouseChoice();
        if (upperCase(gs.lastKey) == "S") {
            showHardwareMenu();
            // Without this the S itself would end the wait and start the game.
            gs.lastKey.clear();
        }
    }

    pc().textColour(7, 0);
    pc().clearScreen();
    pc().clearScreen();

    if (gs.lastKey == gs.escKey) {
        pc().textColour(7, 0);
        pc().clearScreen();
        // Thrown before applyHardwareProfile, so this way out neither sets a graphics mode nor
        // installs the keyboard handler.
        throw platform::ProgramExit{platform::ProgramExit::Reason::PlayerQuit, 0};
    }

    applyHardwareProfile();
}

}  // namespace vex
