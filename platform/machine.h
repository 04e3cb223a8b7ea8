// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/game_time.h"
#include "platform/host.h"
#include "platform/host_port.h"
#include "platform/sprite_image.h"

namespace vex::platform {

// The virtual PC the game runs on. Every public operation below that the game calls is one
// machine operation: it costs a modelled amount of game time (platform/costs.h), and at the
// boundary after it the machine delivers a due timer event, makes typematic repeats and lets
// the host sync. Nothing here depends on how fast this computer is.
//
// The game code is written in a synchronous style (busy loops, pauses, polling), so all of
// this runs on one thread: the host is called back from inside the operations.

// The put-image actions the game uses.
enum class PutAction { Overwrite, Xor };

struct FarPointer {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

// Mouse driver results (function 0x0B).
struct MouseMotion {
    int dx = 0;
    int dy = 0;
};

class Machine : public HostPort {
  public:
    static constexpr GameTime kSyncQuantum = kNanosPerMilli;
    static constexpr int kToneQueueCapacity = 32;

    Machine(Font textFont8x16, Font graphicsFont8x8);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ---- the owner's side (not game operations; cost nothing) ----
    void attachHost(Host* host);
    // Skipping over idle polls is on by default; off, the machine spins poll by poll (the
    // results are the same, only slower to compute).
    void setIdleSkipping(bool on);
    // The face to hand to a host.
    HostPort& hostPort() { return *this; }
    bool timerArmed() const;
    std::size_t keyBufferSize() const;

    // ---- display services ----
    void setScreenMode(ScreenMode mode);  // clears the screen, default palette
    void chooseCgaPalette(int background, int palette);
    void clearScreen();
    void textColour(int foreground, std::optional<int> background = std::nullopt);
    void locate(int row, int column);
    void print(const std::string& text, bool lineEnd);
    void printNumber(int value, bool lineEnd);  // sign or blank, digits, one blank
    void printUsing6(int value);                // right-aligned in "######"
    void plot(int x, int y, int colour);
    int readPixel(int x, int y);
    void line(int x1, int y1, int x2, int y2, int colour);
    void lineTo(int x2, int y2, int colour);  // from the last point drawn
    void filledBox(int x1, int y1, int x2, int y2, int colour);
    void circle(int x, int y, int radius, int colour);
    void putImage(int x, int y, const SpriteImage& image, PutAction action);
    SpriteImage capture(int x1, int y1, int x2, int y2);
    void pageCopy(int from, int to);
    // One key from the key buffer without waiting: "" if none, one character, or NUL + scan
    // code for an extended key.
    std::string readKey();
    AdapterFormat currentFormat() const;  // format of captures in the current mode

    // ---- keyboard routine ----
    FarPointer keyboardVector();  // DOS 0x35, AL = 9
    void installKeyboardHandler(const std::array<std::uint16_t, 70>& code);
    void removeKeyboardHandler(FarPointer saved);
    void flushBiosKeyboard();
    void clearKeyLatches();
    std::uint8_t readLatch(LatchByte which);
    void writeLatch(LatchByte which, std::uint8_t value);

    // ---- mouse driver (interrupt 0x33) ----
    int mouseReset();                // function 0x00: -1 when a driver is installed, else 0
    int mouseButtons();              // function 0x03: BX, bit 0 left, bit 1 right, bit 2 middle
    int mousePressInfo(int button);  // function 0x05: AX = buttons down now
    MouseMotion mouseMotion();       // function 0x0B: counts since the last call, then reset

    // ---- sound and timing ----
    void setBackgroundSound(bool on);
    void tone(int frequency_hz, float duration_ticks);
    void armTimer(std::function<void()> handler, double period_s);
    void disarmTimer();
    void sleep(int seconds);     // whole seconds; a key ends it early in system mode only
    float clock();               // seconds since midnight, in whole ticks, single precision
    float random();              // uniform in [0, 1)
    void randomize(float seed);  // restarts the sequence
    void busyLoop(long iterations);
};

}  // namespace vex::platform
