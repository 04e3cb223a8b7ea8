// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "game/frontend/frontend.h"
#include "game/frontend/frontend_fixture.h"

namespace vex::test {
namespace {

class MenuTitleTest : public FrontendTest {};

// The title's column is one real sum, rounded once: with an odd left column and a half in
// the offset, rounding the parts apart lands one column short.
TEST_F(MenuTitleTest, TitleColumnIsTheWholeSumRoundedHalfToEven) {
    struct Case {
        float leftColumn;
        int titleLength;
        int column;
    } cases[] = {
        {41, 22, 44},  // 41 + (12.5 - 11 + 1) = 43.5 -> 44
        {40, 22, 42},  // 42.5 -> 42
        {41, 21, 44},  // 41 + 3
        {40, 23, 42},  // the hardware menu: 40 + 2
    };
    double start_s = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.leftColumn << " title " << c.titleLength);
        machine().textColour(7, 1);
        machine().clearScreen();
        MenuBox menu;
        menu.items = {std::string(static_cast<std::size_t>(c.titleLength), 'T'),
                      std::string(23, 'i'), ""};
        menu.topRow = 6;
        menu.leftColumn = c.leftColumn;
        menu.boxBackground = 7;
        menu.boxForeground = 1;
        menu.itemForeground = 0;
        menu.highlightBackground = 4;
        TextScreen open;
        atSeconds(start_s + 0.2, [&open](platform::HostPort& m) { open = TextScreen::of(m); });
        tapAt(start_s + 0.3, kEsc);
        EXPECT_EQ(runMenuBox(menu), 0.0f);
        EXPECT_EQ(open.text(7, c.column - 1, c.titleLength + 2),
                  " " + std::string(static_cast<std::size_t>(c.titleLength), 'T') + " ");
        start_s = platform::gameTimeToSeconds(machine().now()) + 0.5;
    }
}

}  // namespace
}  // namespace vex::test
