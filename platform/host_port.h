// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/font.h"
#include "platform/game_time.h"

namespace vex::platform {

struct MachineState;

enum class ScreenMode { Text80, Cga, Ega, Vga };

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

// One key event from the host, already in PC terms. `scanCode` is the set-1 make code
// (0x01..0x58); `extended` adds the 0xE0 prefix (grey cursor keys, keypad Enter); `ascii`
// is the character the key gives under the user's layout, 0 for keys without one (the key
// buffer then holds NUL + scan code).
struct KeyEvent {
    std::uint8_t scanCode = 0;
    bool extended = false;
    bool pressed = true;
    char ascii = 0;

    bool operator==(const KeyEvent&) const = default;
};

// One tone request, as logged.
struct ToneRecord {
    GameTime requested = 0;  // when the game asked for it
    GameTime start = 0;      // when it starts sounding
    int frequency_hz = 0;
    float duration_ticks = 0;
    GameTime duration = 0;  // in game time
};

// One character cell of the text screen.
struct TextCell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
};

// The machine as its host sees it: the screen, the speaker's log, the keyboard and mouse.
// Nothing here is a game operation: it costs no game time and never reaches a boundary, so a
// host that holds only this face cannot disturb the game's timing. The Machine is one.
class HostPort {
  public:
    static constexpr int kScreenWidth = 320;
    static constexpr int kScreenHeight = 200;
    static constexpr int kTextColumns = 80;
    static constexpr int kTextRows = 25;

    HostPort(const HostPort&) = delete;
    HostPort& operator=(const HostPort&) = delete;

    GameTime now() const;
    // During a sync: the earliest game time input given now could be due at and still reach
    // the game at this very sync, and so at this same moment when a record of it is replayed.
    // Any time from here to now() does; it is now() itself while the game waits inside an
    // operation.
    GameTime syncWindowStart() const;
    ScreenMode screenMode() const;
    KeyboardMode keyboardMode() const;
    // The 256 palette entries as 0xRRGGBB, after background and CGA palette choices.
    std::array<std::uint32_t, 256> displayPalette() const;
    int highestColour() const;  // 3, 15 or 255 in the graphics modes
    const Font& textFont() const;
    const Font& graphicsFont() const;

    // What changed: every change to the visible screen (a pixel, the visible text page, the
    // mode, the palette or background) raises screenVersion() and gives each row it touched
    // that version. A host that keeps the screenVersion() it last drew redraws exactly the
    // rows whose version is above it; a mode or palette change touches every row.
    std::uint64_t screenVersion() const;
    std::uint64_t graphicsRowVersion(int y) const;  // y 0..199
    std::uint64_t textRowVersion(int row) const;    // row 0..24

    // Whether the picture is whole now: the game is waiting or polling for input between
    // pieces of its work, not between erasing a sprite and drawing it again. A host shows
    // frames only then, or it could show a sprite missing or torn.
    bool pictureWhole() const;
    // Asks for one Host::pictureWhole() call at the next boundary where the picture is whole.
    void callAtWholePicture();
    // Whether the game is in a wait that only input can end: a round of keyboard or mouse
    // polls that found nothing, with no clock read, timer or key repeat in it. Until input
    // comes, nothing the game shows or sounds changes, however long it runs on.
    bool waitingForInputOnly() const;

    // Counts that only grow: the input events handed to the machine, and the game's reads of
    // the keyboard and mouse that found something new (a key, a latch unlike its last read, a
    // move). A host that sees the second move after the first knows the game has acted on
    // what it was given, not merely polled past it.
    std::uint64_t inputEvents() const;
    std::uint64_t inputNoticed() const;

    // The screen a row at a time. A graphics row is 320 colour numbers (all 0 in text mode);
    // a text row is the 80 cells of the visible page. Out of range: an empty span. Valid
    // until the next game operation.
    std::span<const std::uint8_t> graphicsRow(int y) const;  // y 0..199
    std::span<const TextCell> textRow(int row) const;        // row 0..24

    // Single reads for dumps and tests: a graphics pixel (0 in text mode), and a text cell of
    // row 1..25, column 1..80.
    std::uint8_t pixelAt(int x, int y) const;
    std::uint8_t textChar(int row, int column) const;
    std::uint8_t textAttribute(int row, int column) const;

    const std::vector<ToneRecord>& toneLog() const;
    std::uint8_t latch(LatchByte which) const;

    // Input, delivered at once; the game sees it at its next poll.
    void keyEvent(const KeyEvent& event);
    void mouseMove(int dx, int dy);
    void mouseButton(MouseButton button, bool down);
    // Releases every held key and button (focus lost).
    void releaseAllInput();
    void setMousePresent(bool present);

    // Called for every tone request as it is queued (the window host's audio).
    void setToneListener(std::function<void(const ToneRecord&)> listener);
    // The same for the run's own record, whichever host listens.
    void setToneWatcher(std::function<void(const ToneRecord&)> watcher);
    // Kept by default; off, only the tones still queued are remembered, so hours of play
    // cost no memory (toneLog() then holds just those).
    void setToneLogKept(bool keep);
    void setClockStart(int secondsSinceMidnight);

    // The whole modelled PC at one moment, to come back to later (a replay's key frame). The
    // host, the tone listener and watcher and the fonts are the owner's and are left as they are.
    class Snapshot {
      public:
        Snapshot();
        ~Snapshot();
        Snapshot(Snapshot&&) noexcept;
        Snapshot& operator=(Snapshot&&) noexcept;
        GameTime time() const;

      private:
        friend class HostPort;
        std::unique_ptr<MachineState> state_;
    };
    Snapshot snapshot() const;
    // Every screen row counts as changed afterwards, so a picture kept by the host redraws.
    void restore(const Snapshot& snapshot);

  protected:
    HostPort();
    ~HostPort();

    std::unique_ptr<MachineState> impl_;
};

}  // namespace vex::platform
