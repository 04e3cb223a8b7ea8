// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/costs.h"
#include "platform/machine.h"
#include "platform/machine_impl.h"
#include "report/report.h"

namespace vex::platform {

namespace {

// The keys the BIOS keeps in the shift-state byte instead of the buffer. Shift, Ctrl and Alt
// are held bits; the lock keys toggle theirs on each press.
struct ShiftKey {
    std::uint8_t scan;
    std::uint8_t bit;
    bool toggles;
};
// Each key owns a separate bit, so one byte holds the state of all seven and the order of the rows
// does not matter.
constexpr ShiftKey kShiftKeys[] = {
    {0x36, 0x01, false}, {0x2A, 0x02, false}, {0x1D, 0x04, false}, {0x38, 0x08, false},
    {0x46, 0x10, true},  {0x45, 0x20, true},  {0x3A, 0x40, true},
};

// A linear search over the table. The pointer refers to static data and stays valid; null means an
// ordinary key, which handleKey then sends to the buffer.
const ShiftKey* shiftKey(std::uint8_t scan) {
    for (const auto& key : kShiftKeys)
        if (key.scan == scan) return &key;
    return nullptr;
}

// LatchByte values are offsets into biosData. They become indexes from zero here: 0x1E gives 0 and
// 0x22 gives 4. readLatch also adds this index to PollKind::Latch0, so those enumerators must stay
// consecutive and in the same order.
int latchIndex(LatchByte which) {
    return static_cast<int>(which) - 0x1E;
}

}  // namespace

// ---- host side ----

std::size_t Machine::keyBufferSize() const {
    // Head and tail are byte offsets into biosData, and each key takes two bytes. Equal offsets
    // mean an empty buffer.
    int head = impl_->biosWord(kBufferHead), tail = impl_->biosWord(kBufferTail);
    int bytes = tail - head;
    // A tail behind the head has wrapped. With the head 6 bytes before the end and the tail 4
    // bytes after the start, adding the ring's size gives 10 bytes, so 5 keys.
    if (bytes < 0) bytes += kBufferEnd - kBufferStart;
    return static_cast<std::size_t>(bytes / 2);
}

// ---- what the keyboard interrupt does ----

void MachineState::serviceTypematic() {
    // Loops so that a jump of several periods in `now` yields every repeat that fell due. The due
    // time advances by a fixed period, not from `now`, so late service does not make the rate
    // drift.
    while (repeating && now >= repeatDue) {
        repeatDue += kTypematicPeriod;
        handleKey(repeatKey);
    }
}

void MachineState::handleKey(const KeyEvent& event) {
    // Recorded before any routing, so releases and keys that change nothing count as input too.
    lastInputChange = now;
    if (keyboardMode == KeyboardMode::Game) {
        // The game's routine sees the raw bytes, prefix included.
        if (event.extended) runLatchTable(0xE0);
        // Bit 7 marks a release: space is 0x39 when pressed and 0xB9 when let go.
        runLatchTable(static_cast<std::uint8_t>(event.scanCode | (event.pressed ? 0 : 0x80)));
        // In game mode neither the shift flags nor the key buffer is updated.
        return;
    }
    std::uint8_t scan = event.scanCode;
    // The extended flag is not consulted, so an extended key with scan 0x1D or 0x38 drives the
    // same bit as the plain one.
    if (const ShiftKey* key = shiftKey(scan)) {
        auto& flags = biosData[kShiftFlags];
        if (key->toggles)
            flags = event.pressed ? flags ^ key->bit : flags;
        else
            flags = event.pressed ? flags | key->bit : flags & static_cast<std::uint8_t>(~key->bit);
        return;
    }
    if (!event.pressed) return;
    // Counted before the buffer is tried, so a key dropped by a full buffer is still counted.
    ++systemKeyPresses;
    auto ascii = static_cast<std::uint8_t>(event.ascii);
    // Scan code in the high byte, character in the low byte: 0x1E with 'a' (0x61) is stored as
    // 0x1E61. readKey splits it the same way.
    putInKeyBuffer(static_cast<std::uint16_t>((scan << 8) | ascii));
}

void MachineState::putInKeyBuffer(std::uint16_t word) {
    int tail = biosWord(kBufferTail);
    // One slot stays unused. If the tail could catch up with the head, a full buffer would look
    // the same as an empty one.
    int next = tail + 2 >= kBufferEnd ? kBufferStart : tail + 2;
    if (next == biosWord(kBufferHead)) return;  // full: the BIOS beeps and drops the key
    setBiosWord(tail, word);
    setBiosWord(kBufferTail, static_cast<std::uint16_t>(next));
}

// Codes without a case change nothing. The 0xE0 prefix is one of them, so an extended 0x4B ends up
// setting the same arrow bit as a plain 0x4B.
void MachineState::runLatchTable(std::uint8_t code) {
    auto& b = biosData;
    const int arrows = static_cast<int>(LatchByte::ArrowBits);
    switch (code) {
        case 0x39:
            // A held key sends its press code again and again. SpaceHeld lets only the first one
            // raise FireRequest; the next needs a release (0xB9) first.
            if (b[static_cast<int>(LatchByte::SpaceHeld)] == 0) {
                b[static_cast<int>(LatchByte::SpaceHeld)] = 1;
                b[static_cast<int>(LatchByte::FireRequest)] = 1;
            }
            break;
        case 0xB9:
            b[static_cast<int>(LatchByte::SpaceHeld)] = 0;
            break;
        case 0x1F:
            b[static_cast<int>(LatchByte::SoundToggleRequest)] = 1;
            break;
        case 0x01:
        case 0x10:
            b[static_cast<int>(LatchByte::QuitRequest)] = 1;
            break;
        // Each arrow has its own bit, so both can be held at once: 0x03 becomes 0x01 when 0xCB
        // arrives, leaving the other arrow held.
        case 0x4B:
            b[arrows] |= 0x02;
            break;
        case 0x4D:
            b[arrows] |= 0x01;
            break;
        case 0xCB:
            b[arrows] &= 0xFD;
            break;
        case 0xCD:
            b[arrows] &= 0xFE;
            break;
        default:
            break;
    }
}

// ---- game side ----

std::string Machine::readKey() {
    auto& m = *impl_;
    std::string key;
    int head = m.biosWord(kBufferHead);
    if (head != m.biosWord(kBufferTail)) {
        std::uint16_t word = m.biosWord(head);
        int next = head + 2 >= kBufferEnd ? kBufferStart : head + 2;
        m.setBiosWord(kBufferHead, static_cast<std::uint16_t>(next));
        char ascii = static_cast<char>(word & 0xFF);
        // A key without a character comes back as two characters, a zero and the scan code: 0x4B00
        // gives "\0K". A low byte of 0xE0 counts as such a key only when the scan code is not
        // zero.
        if (ascii == 0 || (static_cast<std::uint8_t>(ascii) == 0xE0 && (word >> 8) != 0))
            key = std::string{'\0', static_cast<char>(word >> 8)};
        else
            key = std::string(1, ascii);
    }
    // An empty string means no key was waiting, and the poll is reported as idle.
    m.finishPoll(cost::kReadKey, key.empty(), PollKind::ReadKey);
    return key;
}

FarPointer Machine::keyboardVector() {
    FarPointer v = impl_->vector;
    impl_->finish(cost::kVectorCall);
    return v;
}

void Machine::installKeyboardHandler(const std::array<std::uint16_t, 70>& code) {
    auto& m = *impl_;
    // The routine starts by saving registers and ends with IRET; anything else would hang a
    // real PC, so say so, but the latch table here cannot be harmed by it.
    static bool warned = false;
    // Words hold their low byte first, so the routine's last byte is the high byte of word 69. The
    // static flag limits the report to one per program run.
    if (!warned && (code[0] != 0x5350 || (code[69] >> 8) != 0xCF)) {
        reportProblem("the keyboard routine's code words look damaged");
        warned = true;
    }
    // The code words are not executed or stored. Setting the mode is what makes handleKey use
    // runLatchTable, and the vector is set with it so that keyboardVector agrees.
    m.vector = kGameKeyboardVector;
    m.keyboardMode = KeyboardMode::Game;
    m.finish(cost::kVectorCall);
}

void Machine::removeKeyboardHandler(FarPointer saved) {
    auto& m = *impl_;
    // Moving the head to the tail empties the ring without erasing its words. Only the low bytes
    // are copied, which relies on both offsets having the same high byte.
    m.biosData[kBufferHead] = m.biosData[kBufferTail];
    m.unreadPresses = 0;
    // Releases that arrived in game mode never reached these flags, so a Shift pressed before the
    // handler was installed would otherwise still look held.
    m.biosData[kShiftFlags] = 0;
    m.vector = saved;
    // The mode follows the restored vector: handing back the game's own vector keeps the latch
    // table running.
    bool ours =
        saved.segment == kGameKeyboardVector.segment && saved.offset == kGameKeyboardVector.offset;
    m.keyboardMode = ours ? KeyboardMode::Game : KeyboardMode::System;
    m.finish(cost::kBufferFlush + cost::kVectorCall);
}

// Unlike removeKeyboardHandler, this leaves the shift flags, the vector and the keyboard mode
// alone.
void Machine::flushBiosKeyboard() {
    auto& m = *impl_;
    m.biosData[kBufferHead] = m.biosData[kBufferTail];
    // A click the game has not read goes with the keys: it counts only on the screen it was
    // made on. A button still held is still held.
    m.unreadPresses = 0;
    m.finish(cost::kBufferFlush);
}

void Machine::clearKeyLatches() {
    auto& m = *impl_;
    // Five separate byte writes: a key can land between them.
    for (int offset = 0x1E; offset <= 0x22; ++offset) {
        // lastLatchRead is not reset, so the first read of a latch that was non-zero when last
        // read counts as a change, not as an idle poll.
        m.biosData[offset] = 0;
        m.finish(cost::kLatchAccess);
    }
}

std::uint8_t Machine::readLatch(LatchByte which) {
    auto& m = *impl_;
    std::uint8_t value = m.biosData[static_cast<int>(which)];
    int& last = m.lastLatchRead[latchIndex(which)];
    // Idle means the value equals the one this same latch gave last time. Reading does not clear
    // the latch; the game does that through writeLatch or clearKeyLatches.
    bool idle = last == value;
    last = value;
    m.finishPoll(cost::kLatchAccess, idle,
                 static_cast<PollKind>(static_cast<int>(PollKind::Latch0) + latchIndex(which)));
    return value;
}

void Machine::writeLatch(LatchByte which, std::uint8_t value) {
    impl_->biosData[static_cast<int>(which)] = value;
    impl_->finish(cost::kLatchAccess);
}

// ---- mouse driver ----

int Machine::mouseReset() {
    auto& m = *impl_;
    // The result is 0 without a mouse and -1 with one. A reset drops pending motion and clicks but
    // keeps the buttons currently held.
    int result = 0;
    if (m.mousePresent) {
        m.motionX = m.motionY = 0;
        m.unreadPresses = 0;
        result = -1;
    }
    m.finish(cost::kMouseCall);
    return result;
}

int MachineState::readButtons() {
    // Merging the held buttons with presses not yet read keeps a click that began and ended
    // between two polls: held 0 and unread 1 gives 1 once, then 0.
    int bits = mouseButtonBits | unreadPresses;
    unreadPresses = 0;
    return mousePresent ? bits : 0;
}

int Machine::mouseButtons() {
    auto& m = *impl_;
    int bits = m.readButtons();
    bool idle = bits == m.lastButtonsRead;
    m.lastButtonsRead = bits;
    m.finishPoll(cost::kMouseCall, idle, PollKind::MouseButtons);
    return bits;
}

int Machine::mousePressInfo(int /*button*/) {
    auto& m = *impl_;
    // Takes the unread presses just as mouseButtons does, so a click seen here is not reported
    // again there. The result covers all buttons, whichever was asked for.
    int bits = m.readButtons();
    m.finish(cost::kMouseCall);
    return bits;
}

MouseMotion Machine::mouseMotion() {
    auto& m = *impl_;
    MouseMotion motion;
    if (m.mousePresent) {
        motion = {m.motionX, m.motionY};
        // Reading takes the accumulated motion, so the next call reports only what came after this
        // one.
        m.motionX = m.motionY = 0;
    }
    m.finishPoll(cost::kMouseCall, motion.dx == 0 && motion.dy == 0, PollKind::MouseMotion);
    return motion;
}

}  // namespace vex::platform
