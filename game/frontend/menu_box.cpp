// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "game/frontend/frontend.h"
#include "game/input/input.h"
#include "game/state/game_state.h"
#include "game/state/numbers.h"

namespace vex {

namespace {

// The menu's own state; menuMotion lives in gs because it outlasts one use of the menu.
int menuWidth = 0;
// Index of the first empty string, at most 26; the items that can be chosen are 1 to endIndex - 1.
int endIndex = 0;
int menuSelected = 0;
int menuPrevious = 0;
int itemRow[26] = {};
int itemColumn[26] = {};

int whole(float value) {
    return static_cast<int>(roundHalfEven(value));
}

// A negative count becomes 0 first, because as a size_t it would turn into a huge length.
std::string repeated(int count, unsigned char character) {
    return std::string(static_cast<std::size_t>(count < 0 ? 0 : count),
                       static_cast<char>(character));
}

// Uses menuWidth, so the width must be final before the first call; the line is menuWidth + 2
// characters long.
std::string boxLine(unsigned char left, unsigned char fill, unsigned char right) {
    return std::string(1, static_cast<char>(left)) + repeated(menuWidth, fill) +
           std::string(1, static_cast<char>(right));
}

// BASIC's LCASE$: only A to Z change, so an arrow's scan code P or H becomes p or h.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

float runMenuBox(const MenuBox& menu) {
    const auto& items = menu.items;
    // An index past the end gives an empty text, so a list without its closing empty string still
    // ends. That text is static because the lambda returns a reference to it.
    auto item = [&](int i) -> const std::string& {
        static const std::string none;
        return i < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(i)] : none;
    };

    menuWidth = 0;
    int i = 0;
    while (!item(i).empty()) {
        if (static_cast<int>(item(i).size()) > menuWidth)
            menuWidth = static_cast<int>(item(i).size());
        ++i;
    }
    endIndex = i;
    if (endIndex > 26) endIndex = 26;  // the item tables hold items 1 to 25
    // Leaves one blank on each side of the longest text, between it and the frame.
    menuWidth += 2;

    // Page 1 keeps the screen as it was before the box; the pageCopy at the end brings it back.
    pc().pageCopy(0, 1);

    const std::string top = boxLine(201, 205, 187);
    const std::string middle = boxLine(186, ' ', 186);
    const std::string separator = boxLine(186, 196, 186);
    const std::string bottom = boxLine(200, 205, 188);

    // Positions are real sums rounded once, as the caller's reals give them.
    auto rowAt = [&](float offset) { return whole(menu.topRow + offset); };
    auto columnAt = [&](float offset) { return whole(menu.leftColumn + offset); };
    const int itemForeground = whole(menu.itemForeground);
    const int boxBackground = whole(menu.boxBackground);
    const int highlightBackground = whole(menu.highlightBackground);

    pc().textColour(whole(menu.boxForeground), boxBackground);
    pc().locate(rowAt(0), columnAt(0));
    pc().print(top, false);
    pc().locate(rowAt(1), columnAt(0));
    pc().print(middle, false);
    pc().locate(rowAt(2), columnAt(0));
    pc().print(separator, false);

    // Half the spare width plus one for the frame: a 23-character title in a width of 25 gives
    // 12.5 - 11.5 + 1 = 2, the same offset as the items.
    const float titleOffset =
        static_cast<float>(menuWidth) / 2.0f - static_cast<float>(item(0).size()) / 2.0f + 1.0f;
    pc().locate(rowAt(1), columnAt(titleOffset));
    pc().print(item(0), false);

    // Row offsets 3 to endIndex + 1 belong to the items. With endIndex 10 that is 3 to 11 for
    // items 1 to 9, and the bottom line goes to offset 12.
    for (int k = 3; k <= endIndex + 1; ++k) {
        pc().locate(rowAt(static_cast<float>(k)), columnAt(0));
        pc().print(middle, false);
    }
    pc().locate(rowAt(static_cast<float>(endIndex + 2)), columnAt(0));
    pc().print(bottom, true);

    // Each item's place is kept so that the key loop can repaint a single item without drawing the
    // box again.
    for (int k = 1; k <= endIndex - 1; ++k) {
        pc().textColour(itemForeground, k == 1 ? highlightBackground : boxBackground);
        itemRow[k] = rowAt(static_cast<float>(2 + k));
        itemColumn[k] = columnAt(2);
        pc().locate(itemRow[k], itemColumn[k]);
        pc().print(item(k), false);
    }

    const bool useMouse = whole(menu.useMouse) == 1;
    // The reading is thrown away: motion counts from the previous reading, so movement from before
    // the menu opened must not shift the highlight.
    if (useMouse) pc().mouseMotion();

    menuSelected = 1;
    menuPrevious = 1;
    bool done = false;
    while (!done) {
        std::string key = lowerCase(pc().readKey());
        if (useMouse) {
            // A button replaces any key read in the same pass: 1 stands for Enter, any other value
            // for Esc. Waiting for the release keeps one press from being taken again by the next
            // screen.
            const int buttons = pc().mouseButtons();
            if (buttons != 0) {
                key = std::string(1, buttons == 1 ? '\r' : '\x1b');
                waitMouseRelease();
            } else {
                const int dy = pc().mouseMotion().dy;
                if (dy > 0) {
                    // Small movements add up until the sum passes 18: two readings of 10 make 20,
                    // which moves the highlight one item and starts again from 0.
                    gs.menuMotion += static_cast<float>(dy);
                    if (gs.menuMotion > 18) {
                        gs.menuMotion = 0;
                        // Built like an arrow key after lowerCase: a zero character, then the scan
                        // code, here 80 (P) turned into 112 (p). The code below then treats mouse
                        // and keyboard alike.
                        key = std::string(1, '\0') + static_cast<char>(112);
                    }
                } else if (dy < 0) {
                    // dy is negative here, so subtracting it adds its size.
                    gs.menuMotion -= static_cast<float>(dy);
                    if (gs.menuMotion > 18) {
                        gs.menuMotion = 0;
                        key = std::string(1, '\0') + static_cast<char>(104);
                    }
                }
            }
        }
        if (key.size() == 1 && (key[0] == '\r' || key[0] == '\x1b')) {
            done = true;
            if (key[0] == '\x1b') menuSelected = 0;
        }
        // Two characters mark an extended key. The test of endIndex keeps a menu without items
        // from reading table entries that were not filled.
        if (key.size() == 2 && endIndex > 1) {
            menuPrevious = menuSelected;
            if (key[1] == static_cast<char>(112)) {
                ++menuSelected;
                // The selection wraps at both ends: with endIndex 10, down from item 9 goes to 1
                // and up from 1 goes to 9.
                if (menuSelected > endIndex - 1) menuSelected = 1;
            } else if (key[1] == static_cast<char>(104)) {
                --menuSelected;
                if (menuSelected < 1) menuSelected = endIndex - 1;
            }
            // The old item is painted plain before the new one is highlighted. For an extended key
            // other than up or down both are the same item, and this order leaves it highlighted.
            pc().textColour(itemForeground, boxBackground);
            pc().locate(itemRow[menuPrevious], itemColumn[menuPrevious]);
            pc().print(item(menuPrevious), false);
            pc().textColour(itemForeground, highlightBackground);
            pc().locate(itemRow[menuSelected], itemColumn[menuSelected]);
            pc().print(item(menuSelected), false);
        }
    }

    pc().pageCopy(1, 0);
    return static_cast<float>(menuSelected);
}

}  // namespace vex
