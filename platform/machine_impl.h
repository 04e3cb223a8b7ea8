// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The machine's private state, shared by the machine_*.cpp files.

#include <array>
#include <functional>
#include <vector>

#include "platform/machine.h"

namespace vex::platform {

// Where the BIOS keeps its keyboard routine, and where ours lands when installed.
constexpr FarPointer kBiosKeyboardVector{0xF000, 0xE987};
constexpr FarPointer kGameKeyboardVector{0x1A2F, 0x0C40};

// Offsets in the BIOS data segment 0x0040.
constexpr int kShiftFlags = 0x17;
constexpr int kBufferHead = 0x1A;
constexpr int kBufferTail = 0x1C;
constexpr int kBufferStart = 0x1E;
constexpr int kBufferEnd = 0x3E;

constexpr GameTime kTypematicDelay = 500 * kNanosPerMilli;
constexpr GameTime kTypematicPeriod = static_cast<GameTime>(kNanosPerSecond / 10.9);
constexpr GameTime kIdleStepLimit = 50 * kNanosPerMilli;
constexpr int kIdlePollsBeforeSkipping = 64;
constexpr std::int64_t kTicksPerDay = 0x1800B0;  // the BIOS tick count wraps here at midnight

// The polling operations, told apart so that a waiting loop's cycle can be recognised.
enum class PollKind : std::uint8_t { Clock, ReadKey, MouseButtons, MouseMotion, Latch0 };

struct MachineState {
    explicit MachineState(HostPort& port) : self(port) {}

    static constexpr int kScreenWidth = HostPort::kScreenWidth;
    static constexpr int kScreenHeight = HostPort::kScreenHeight;
    static constexpr int kTextColumns = HostPort::kTextColumns;
    static constexpr int kTextRows = HostPort::kTextRows;
    static constexpr GameTime kSyncQuantum = Machine::kSyncQuantum;

    HostPort& self;
    Font textFont, graphicsFont;
    Host* host = nullptr;

    // Time
    GameTime now = 0;
    GameTime nextSync = kSyncQuantum;
    // See HostPort::syncWindowStart().
    GameTime syncWindowStart = 0;
    bool idleSkipping = true;
    int idleRun = 0;  // consecutive idle polls, counted up to one more than the ring holds
    // The latest idle polls, a ring whose oldest entry is at idleNext once it has wrapped:
    // what they were and cost.
    int idleNext = 0;
    std::array<PollKind, kIdlePollsBeforeSkipping> idleKinds{};
    std::array<GameTime, kIdlePollsBeforeSkipping> idleCosts{};
    // The shortest period the whole ring repeats with, once skipIdle() has found one (0:
    // not known). A poll like the one that many before it leaves the ring repeating with no
    // shorter period, so a wait that syncs every millisecond does not search the ring anew
    // at each of its skips.
    int idlePeriod = 0;
    std::int64_t observedTicks = 0;  // the tick count the last clock() saw
    GameTime lastInputChange = -1;   // when a key or the mouse last changed anything
    std::int64_t startTicks = 0;
    float lastClock = -1.0f;
    // Whether the boundary now is one between pieces of the game's work (a poll, a busy loop,
    // a wait) rather than after a drawing or other step of one; see HostPort::pictureWhole().
    bool pictureWhole = false;
    bool wholePictureCallWanted = false;
    bool waitingForInputOnly = false;                 // see HostPort::waitingForInputOnly()
    std::uint64_t inputEvents = 0, inputNoticed = 0;  // see HostPort

    // Video
    ScreenMode mode = ScreenMode::Text80;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight, 0);
    std::array<std::array<TextCell, kTextColumns * kTextRows>, 2> pages{};
    int cursorRow = 1, cursorColumn = 1;
    std::uint8_t textAttribute = 0x07;
    int graphicsTextColour = 15;
    int background = 0;
    int cgaPalette = 0;
    int lastX = 160, lastY = 100;
    // What changed (see HostPort): each row holds the screen version of its last change.
    std::uint64_t screenVersion = 0;
    std::array<std::uint64_t, kScreenHeight> graphicsRowVersions{};
    std::array<std::uint64_t, kTextRows> textRowVersions{};

    // Keyboard
    std::array<std::uint8_t, 256> biosData{};
    FarPointer vector = kBiosKeyboardVector;
    KeyboardMode keyboardMode = KeyboardMode::System;
    std::array<std::array<bool, 128>, 2> held{};  // [extended][scan code]
    bool repeating = false;
    KeyEvent repeatKey{};
    GameTime repeatDue = 0;
    std::uint64_t systemKeyPresses = 0;
    std::array<int, 5> lastLatchRead{-1, -1, -1, -1, -1};

    // Mouse
    bool mousePresent = true;
    int mouseButtonBits = 0;  // held now
    // Pressed since the game last read the buttons: a click whose release comes before the
    // next read still shows in that read. The key buffer's flushes drop it.
    int unreadPresses = 0;
    int motionX = 0, motionY = 0;  // kept within the driver's 16-bit counters
    int lastButtonsRead = -1;

    // Sound
    bool backgroundSound = false;
    std::vector<ToneRecord> tones;
    bool keepToneLog = true;
    std::function<void(const ToneRecord&)> toneListener;
    std::function<void(const ToneRecord&)> toneWatcher;

    // Timer event
    bool timerArmed = false;
    std::function<void()> timerHandler;
    GameTime timerPeriod = 0;
    GameTime timerDue = 0;
    bool inTimerHandler = false;

    std::uint32_t randomState = 0x50000;

    // Operation boundaries and waiting (machine.cpp)
    void finish(GameTime cost);
    void finishPoll(GameTime cost, bool idle, PollKind kind);
    void boundary();
    void syncHost();
    void deliverTimer();
    void skipIdle();
    void waitUntil(GameTime target, bool endOnKey);
    std::int64_t elapsedTicks(GameTime t) const;
    // When tick number `tick` (counted from power-on) begins.
    GameTime tickStart(std::int64_t tick) const;

    // Mouse (machine_input.cpp): the buttons a read reports, held or pressed since the last.
    int readButtons();

    // Keyboard (machine_input.cpp)
    void handleKey(const KeyEvent& event);
    void runLatchTable(std::uint8_t code);
    void putInKeyBuffer(std::uint16_t word);
    void serviceTypematic();
    std::uint16_t biosWord(int offset) const {
        return static_cast<std::uint16_t>(biosData[offset] | (biosData[offset + 1] << 8));
    }
    void setBiosWord(int offset, std::uint16_t value) {
        biosData[offset] = static_cast<std::uint8_t>(value);
        biosData[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    // Video (machine_video.cpp)
    // Marks graphics rows top..bottom (clipped; nothing in text mode), text rows first..last
    // (0-based) of the visible page, or every row (mode and palette).
    void touchGraphicsRows(int top, int bottom);
    void touchTextRows(int first, int last);
    void touchAllRows();
    void setPalette(int newBackground, int newCgaPalette);
    bool graphics() const { return mode != ScreenMode::Text80; }
    int highest() const;
    int clampColour(int colour) const;
    void setPixel(int x, int y, int colour);
    std::uint8_t getPixel(int x, int y) const;
    int textColumns() const { return mode == ScreenMode::Text80 ? kTextColumns : 40; }
    void putCharacter(std::uint8_t character);
    void newLine();
    void scrollText();
    int linePixels(int x1, int y1, int x2, int y2, int colour);
};

}  // namespace vex::platform
