// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "game/input/input.h"
#include "game/state/game_state.h"
#include "support/machine_fixture.h"

namespace vex::test {

// Set-1 make codes and the characters the keys give.
struct Key {
    std::uint8_t scanCode;
    char ascii;
};
inline constexpr Key kEsc{0x01, 27};
inline constexpr Key kEnter{0x1C, 13};
inline constexpr Key kUp{0x48, 0};
inline constexpr Key kDown{0x50, 0};
inline constexpr Key kOne{0x02, '1'};
inline constexpr Key kTwo{0x03, '2'};
inline constexpr Key kLowerS{0x1F, 's'};
inline constexpr Key kUpperS{0x1F, 'S'};
inline constexpr Key kLowerB{0x30, 'b'};
inline constexpr Key kUpperB{0x30, 'B'};
inline constexpr Key kX{0x2D, 'x'};

class FrontendTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        gs.escKey = std::string(1, '\x1b');
        gs.livesPerGame = 3;
        gs.keyboardHandlerCode = kKeyboardHandlerWords;
    }

  public:
    // A press and its release 50 ms later, at `seconds` of game time.
    void tapAt(double seconds, Key key) {
        host().atSeconds(seconds, [key](platform::HostPort& m) {
            m.keyEvent({key.scanCode, false, true, key.ascii});
        });
        host().atSeconds(seconds + 0.05, [key](platform::HostPort& m) {
            m.keyEvent({key.scanCode, false, false, key.ascii});
        });
    }
    void buttonAt(double seconds, platform::MouseButton button, bool down) {
        host().atSeconds(seconds,
                         [button, down](platform::HostPort& m) { m.mouseButton(button, down); });
    }
    void clickAt(double seconds, platform::MouseButton button) {
        buttonAt(seconds, button, true);
        buttonAt(seconds + 0.05, button, false);
    }
    void moveAt(double seconds, int dx, int dy) {
        host().atSeconds(seconds, [dx, dy](platform::HostPort& m) { m.mouseMove(dx, dy); });
    }
    void atSeconds(double seconds, TestHost::Action action) {
        host().atSeconds(seconds, std::move(action));
    }

    double nowSeconds() { return platform::gameTimeToSeconds(machine().now()); }

    // A fresh machine, GameState and script with a mouse present, for each case of a table.
    void restartWithMouse() {
        TearDown();
        SetUp();
        host_ = TestHost{};
        machine().setMousePresent(true);
        gs.mousePresent = 1;
    }
    // Runs a screen; true if it ended the program, which only the player's own Esc may do.
    static bool endsProgram(void (*screen)()) {
        try {
            screen();
        } catch (const platform::ProgramExit& exit) {
            EXPECT_EQ(exit.reason, platform::ProgramExit::Reason::PlayerQuit);
            return true;
        }
        return false;
    }
};

// Characters and attributes of the visible 80x25 text page.
struct TextScreen {
    std::array<std::array<std::uint8_t, 81>, 26> chars{};
    std::array<std::array<std::uint8_t, 81>, 26> attrs{};

    static TextScreen of(const platform::HostPort& m) {
        TextScreen s;
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                s.chars[r][c] = m.textChar(r, c);
                s.attrs[r][c] = m.textAttribute(r, c);
            }
        }
        return s;
    }
    std::string text(int row, int column, int length) const {
        std::string out;
        for (int c = column; c < column + length && c <= 80; ++c)
            out += static_cast<char>(chars[row][c]);
        return out;
    }
    int foreground(int row, int column) const { return attrs[row][column] & 0x0F; }
    int background(int row, int column) const { return (attrs[row][column] >> 4) & 0x07; }
    bool operator==(const TextScreen&) const = default;
};

// True when the 8x8 cell at text row, column of the graphics screen shows `character` in
// `colour` on colour 0.
inline bool cellShows(const platform::HostPort& m, int row, int column, char character,
                      int colour) {
    const platform::Font& font = m.graphicsFont();
    for (int y = 0; y < 8; ++y) {
        const std::uint8_t bits = font.row(static_cast<unsigned char>(character), y);
        for (int x = 0; x < 8; ++x) {
            const bool lit = (bits & (0x80 >> x)) != 0;
            const int pixel = m.pixelAt(8 * (column - 1) + x, 8 * (row - 1) + y);
            if (pixel != (lit ? colour : 0)) return false;
        }
    }
    return true;
}

inline bool textShows(const platform::HostPort& m, int row, int column, const std::string& text,
                      int colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!cellShows(m, row, column + static_cast<int>(i), text[i], colour)) return false;
    }
    return true;
}

}  // namespace vex::test
