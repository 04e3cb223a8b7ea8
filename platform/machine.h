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
#include "platform/sprite_image.h"

namespace vex::platform {

// The virtual PC the game runs on. Every public operation below that the game calls is one
// machine operation: it costs a modelled amount of game time (platform/costs.h), and at the
// boundary after it the machine delivers a due timer event, makes typematic repeats and lets
// the host sync. Nothing here depends on how fast this computer is.
//
// The game code is written in a synchronous style (busy loops, pauses, polling), so all of
// this runs on one thread: the host is called back from inside the operations.

enum class ScreenMode { Text80, Cga, Ega, Vga };

// The put-image actions the game uses.
enum class PutAction { Overwrite, Xor };

// Who reads the keyboard: the system routine fills the key buffer; the game's routine runs
// the latch table on the KeyLatchBlock.
enum class KeyboardMode { System, Game };

enum class MouseButton { Left, Right, Middle };

// Offsets of the KeyLatchBlock bytes in the BIOS data segment 0x0040.
enum class LatchByte : std::uint8_t {
    ArrowBits = 0x1E,
    FireRequest = 0x1F,
    SoundToggleRequest = 0x20,
    QuitRequest = 0x21,
    SpaceHeld = 0x22,
};

struct FarPointer {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

// One key event from the host, already in PC terms. `scanCode` is the set-1 make code
// (0x01..0x58); `extended` adds the 0xE0 prefix (grey cursor keys, keypad Enter); `ascii`
// is the character the key gives under the user's layout, 0 for keys without one (the key
// buffer then holds NUL + scan code).
struct KeyEvent {
    std::uint8_t scanCode = 0;
    bool extended = false;
    bool pressed = true;
    char ascii = 0;
};

// One tone request, as logged.
struct ToneRecord {
    GameTime requested = 0;  // when the game asked for it
    GameTime start = 0;      // when it starts sounding
    int frequency_hz = 0;
    float duration_ticks = 0;
    GameTime duration = 0;  // in game time
};

// Mouse driver results (function 0x0B).
struct MouseMotion {
    int dx = 0;
    int dy = 0;
};

class Machine {
  public:
    static constexpr GameTime kSyncQuantum = kNanosPerMilli;
    static constexpr int kScreenWidth = 320;
    static constexpr int kScreenHeight = 200;
    static constexpr int kTextColumns = 80;
    static constexpr int kTextRows = 25;
    static constexpr int kToneQueueCapacity = 32;

    Machine(Font textFont8x16, Font graphicsFont8x8);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ---- host side (not game operations; cost nothing) ----
    void attachHost(Host* host);
    void setClockStart(int secondsSinceMidnight);
    void setMousePresent(bool present);
    void keyEvent(const KeyEvent& event);
    void mouseMove(int dx, int dy);
    void mouseButton(MouseButton button, bool down);
    // Releases every held key and button (focus lost).
    void releaseAllInput();
    // Called for every tone request as it is queued (the window host's audio).
    void setToneListener(std::function<void(const ToneRecord&)> listener);
    // Kept by default; off, only the tones still queued are remembered, so hours of play
    // cost no memory (toneLog() then holds just those).
    void setToneLogKept(bool keep);
    // Skipping over idle polls is on by default; off, the machine spins poll by poll (the
    // results are the same, only slower to compute).
    void setIdleSkipping(bool on);

    GameTime now() const;
    ScreenMode screenMode() const;
    KeyboardMode keyboardMode() const;
    // Colour number of a pixel in a graphics mode (no cost; for hosts, dumps and tests).
    std::uint8_t pixelAt(int x, int y) const;
    // The 256 palette entries as 0xRRGGBB, after background and CGA palette choices.
    std::array<std::uint32_t, 256> displayPalette() const;
    int highestColour() const;  // 3, 15 or 255 in the graphics modes
    // The visible text page (page 0): character and attribute of row 1..25, column 1..80.
    std::uint8_t textChar(int row, int column) const;
    std::uint8_t textAttribute(int row, int column) const;
    const Font& textFont() const;
    const Font& graphicsFont() const;
    const std::vector<ToneRecord>& toneLog() const;
    std::uint8_t latch(LatchByte which) const;  // for tests and dumps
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

  private:
    struct Impl;
    Impl* impl_;
};

}  // namespace vex::platform
