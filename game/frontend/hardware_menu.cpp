// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/frontend/frontend.h"
#include "game/settings/settings.h"
#include "game/state/game_state.h"
#include "game/state/numbers.h"

namespace vex {

// Offers nine adapter and speed pairs through runMenuBox, splits the chosen number into the two
// settings in gs and stores them with saveHardwareChoice. Esc gives 0, which leaves both settings
// as they were and saves nothing.
void showHardwareMenu() {
    MenuBox menu;
    menu.items = {
        " HARDWARE CONFIGURATION",  //
        "   CGA -  Low speed    ",  //
        "   CGA - Medium speed  ",  //
        "   CGA - High speed    ",  //
        "   EGA -  Low speed    ",  //
        "   EGA - Medium speed  ",  //
        "   EGA - High speed    ",  //
        "   VGA -  Low speed    ",  //
        "   VGA - Medium speed  ",  //
        "   VGA - High speed    ",  //
        "",
    };
    menu.useMouse = gs.mousePresent;
    menu.topRow = 6;
    menu.leftColumn = 40;
    menu.boxBackground = 7;
    menu.boxForeground = 1;
    menu.itemForeground = 0;
    menu.highlightBackground = 4;

    const long choice = roundHalfEven(runMenuBox(menu));
    if (choice >= 1 && choice <= 9) {
        // Three speeds per adapter, in the order the items list them.
        static const char* const kSpeedLetters[] = {"s", "m", "f"};
        // Items run adapter by adapter, so item 6 gives (6 - 1) / 3 = 1 for the adapter and 5 % 3
        // = 2, the letter "f".
        gs.adapterChoice = static_cast<i16>((choice - 1) / 3);
        gs.speedLetter = kSpeedLetters[(choice - 1) % 3];
    }
    if (choice > 0) saveHardwareChoice();
}

}  // namespace vex
