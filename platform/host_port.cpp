// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host_port.h"

#include <algorithm>
#include <cstdint>

#include "platform/machine_impl.h"
#include "platform/palette.h"

namespace vex::platform {

// Gives the host its view of the machine, with the live state held in one MachineState behind
// impl_. Reads come straight from that state, while key and mouse calls change it and count up
// inputEvents. A snapshot is a copy of the state without fonts and host links; restoring swaps a
// fresh copy in and carries the live fonts, listeners and counters over. References and spans
// handed out point into the current state, so they must not be used after a restore.
HostPort::HostPort() : impl_(std::make_unique<MachineState>(*this)) {}

HostPort::~HostPort() = default;

// A Snapshot without a state is allowed: time() answers 0 for it and restore() does nothing.
HostPort::Snapshot::Snapshot() = default;
HostPort::Snapshot::~Snapshot() = default;
HostPort::Snapshot::Snapshot(Snapshot&&) noexcept = default;
HostPort::Snapshot& HostPort::Snapshot::operator=(Snapshot&&) noexcept = default;

GameTime HostPort::Snapshot::time() const {
    return state_ ? state_->now : 0;
}

HostPort::Snapshot HostPort::snapshot() const {
    Snapshot taken;
    taken.state_ = std::make_unique<MachineState>(*impl_);
    // The fonts never change; the owner's stay in place.
    taken.state_->textFont = {};
    taken.state_->graphicsFont = {};
    // The host and listener belong to the live machine, so a stored state does not keep them;
    // restore() fills in the current ones.
    taken.state_->host = nullptr;
    taken.state_->toneListener = nullptr;
    return taken;
}

void HostPort::restore(const Snapshot& snapshot) {
    if (!snapshot.state_) return;
    // Works on a second copy, so the same snapshot can be restored again. The copy is made before
    // anything is moved out of the live state, so a failed allocation leaves the machine as it
    // was.
    auto restored = std::make_unique<MachineState>(*snapshot.state_);
    restored->textFont = std::move(impl_->textFont);
    restored->graphicsFont = std::move(impl_->graphicsFont);
    restored->host = impl_->host;
    restored->toneListener = std::move(impl_->toneListener);
    restored->toneWatcher = std::move(impl_->toneWatcher);
    restored->keepToneLog = impl_->keepToneLog;
    // Versions only ever grow, or a host would take the restored rows for ones it has shown.
    restored->screenVersion = std::max(restored->screenVersion, impl_->screenVersion);
    // The input counters do not go back in time: with 5 events in the snapshot and 9 now, the
    // count stays 9.
    restored->inputEvents = impl_->inputEvents;
    restored->inputNoticed = impl_->inputNoticed;
    // Runs once screenVersion is the larger of the two, say 90 for a snapshot at 40 and a machine
    // at 90, since the whole picture may differ from what the host last showed.
    restored->touchAllRows();
    impl_ = std::move(restored);
}

GameTime HostPort::now() const {
    return impl_->now;
}

GameTime HostPort::syncWindowStart() const {
    return impl_->syncWindowStart;
}

ScreenMode HostPort::screenMode() const {
    return impl_->mode;
}

int HostPort::highestColour() const {
    return impl_->highest();
}

const Font& HostPort::textFont() const {
    return impl_->textFont;
}

const Font& HostPort::graphicsFont() const {
    return impl_->graphicsFont;
}

const std::vector<ToneRecord>& HostPort::toneLog() const {
    return impl_->tones;
}

// ---- what changed ----

std::uint64_t HostPort::screenVersion() const {
    return impl_->screenVersion;
}

// Rows count from 0; one outside the screen has version 0.
std::uint64_t HostPort::graphicsRowVersion(int y) const {
    return y >= 0 && y < kScreenHeight ? impl_->graphicsRowVersions[y] : 0;
}

std::uint64_t HostPort::textRowVersion(int row) const {
    return row >= 0 && row < kTextRows ? impl_->textRowVersions[row] : 0;
}

bool HostPort::pictureWhole() const {
    return impl_->pictureWhole;
}

bool HostPort::waitingForInputOnly() const {
    return impl_->waitingForInputOnly;
}

// Only leaves a request; the host is called later, through Host::pictureWhole().
void HostPort::callAtWholePicture() {
    impl_->wholePictureCallWanted = true;
}

std::uint64_t HostPort::inputEvents() const {
    return impl_->inputEvents;
}

std::uint64_t HostPort::inputNoticed() const {
    return impl_->inputNoticed;
}

// A view of the pixels, one byte each, not a copy; a row outside the screen gives an empty span.
std::span<const std::uint8_t> HostPort::graphicsRow(int y) const {
    if (y < 0 || y >= kScreenHeight) return {};
    return std::span<const std::uint8_t>(impl_->pixels)
        .subspan(static_cast<std::size_t>(y) * kScreenWidth, kScreenWidth);
}

// Shows text page 0, with rows counted from 0, unlike textChar() and textAttribute().
std::span<const TextCell> HostPort::textRow(int row) const {
    if (row < 0 || row >= kTextRows) return {};
    return std::span<const TextCell>(impl_->pages[0])
        .subspan(static_cast<std::size_t>(row) * kTextColumns, kTextColumns);
}

// ---- single reads, input and sound ----

void HostPort::setClockStart(int secondsSinceMidnight) {
    // Kept in 64 bits, as 86399 * 1193182 is far beyond 32.
    std::int64_t s = std::clamp(secondsSinceMidnight, 0, 86399);
    // Multiplying before dividing keeps the precision: 3600 seconds give 65543 ticks, the fraction
    // dropped.
    impl_->startTicks = s * 1193182 / 65536;
}

void HostPort::setToneListener(std::function<void(const ToneRecord&)> listener) {
    impl_->toneListener = std::move(listener);
}

void HostPort::setToneWatcher(std::function<void(const ToneRecord&)> watcher) {
    impl_->toneWatcher = std::move(watcher);
}

void HostPort::setToneLogKept(bool keep) {
    impl_->keepToneLog = keep;
}

std::uint8_t HostPort::pixelAt(int x, int y) const {
    return impl_->graphics() ? impl_->getPixel(x, y) : 0;
}

// Builds the colour table for the current mode; entries the mode does not set stay 0.
std::array<std::uint32_t, 256> HostPort::displayPalette() const {
    const auto& m = *impl_;
    std::array<std::uint32_t, 256> p{};
    const auto& ega = egaColours();
    switch (m.mode) {
        case ScreenMode::Text80:
            std::copy(ega.begin(), ega.end(), p.begin());
            break;
        case ScreenMode::Cga:
            // The mask keeps the index within 16 colours, so a background of 17 reads colour 1.
            p[0] = ega[m.background & 15];
            if (m.cgaPalette == 0) {
                // In the standard EGA order these are green, red and brown; the other palette has
                // cyan, magenta and light grey.
                p[1] = ega[2], p[2] = ega[4], p[3] = ega[6];
            } else {
                p[1] = ega[3], p[2] = ega[5], p[3] = ega[7];
            }
            break;
        case ScreenMode::Ega:
            std::copy(ega.begin(), ega.end(), p.begin());
            p[0] = ega[m.background & 15];
            break;
        case ScreenMode::Vga:
            p = vgaDefaultPalette();
            break;
    }
    return p;
}

// Rows and columns count from 1 here, so row 2, column 3 is cell kTextColumns + 2. Outside the
// screen the answer is a space.
std::uint8_t HostPort::textChar(int row, int column) const {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return ' ';
    return impl_->pages[0][(row - 1) * kTextColumns + (column - 1)].character;
}

std::uint8_t HostPort::textAttribute(int row, int column) const {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0x07;
    return impl_->pages[0][(row - 1) * kTextColumns + (column - 1)].attribute;
}

void HostPort::keyEvent(const KeyEvent& event) {
    auto& m = *impl_;
    ++m.inputEvents;
    // Seven bits keep the index within the 128 entries `held` has for each half; 0x9E becomes
    // 0x1E.
    std::uint8_t scan = event.scanCode & 0x7F;
    m.held[event.extended][scan] = event.pressed;
    // The newest key pressed takes over the repeat, and only its own release stops it. Hold A,
    // then B: releasing A leaves B repeating, and releasing B ends the repeat even if A is still
    // down.
    if (event.pressed) {
        m.repeating = true;
        m.repeatKey = event;
        m.repeatKey.scanCode = scan;
        m.repeatDue = m.now + kTypematicDelay;
    } else if (m.repeating && m.repeatKey.scanCode == scan &&
               m.repeatKey.extended == event.extended) {
        m.repeating = false;
    }
    KeyEvent e = event;
    e.scanCode = scan;
    m.handleKey(e);
}

// Sends each held key's release through keyEvent(), so the machine handles it like a real one. The
// mouse buttons are cleared directly, together with presses not yet read.
void HostPort::releaseAllInput() {
    auto& m = *impl_;
    for (int extended = 0; extended < 2; ++extended)
        for (int scan = 0; scan < 128; ++scan)
            if (m.held[extended][scan])
                keyEvent(KeyEvent{static_cast<std::uint8_t>(scan), extended == 1, false, 0});
    m.repeating = false;
    m.mouseButtonBits = 0;
    m.unreadPresses = 0;
}

void HostPort::setMousePresent(bool present) {
    impl_->mousePresent = present;
}

void HostPort::mouseMove(int dx, int dy) {
    // The driver's counters are 16-bit; they stop at their limits rather than wrap.
    auto add = [](int count, int delta) {
        // The sum is made in long long so that a huge delta cannot overflow before the clamp;
        // 32000 + 1000 stops at 32767.
        return static_cast<int>(
            std::clamp<long long>(static_cast<long long>(count) + delta, INT16_MIN, INT16_MAX));
    };
    impl_->lastInputChange = impl_->now;
    ++impl_->inputEvents;
    impl_->motionX = add(impl_->motionX, dx);
    impl_->motionY = add(impl_->motionY, dy);
}

void HostPort::mouseButton(MouseButton button, bool down) {
    int bit = button == MouseButton::Left ? 1 : button == MouseButton::Right ? 2 : 4;
    impl_->lastInputChange = impl_->now;
    ++impl_->inputEvents;
    if (down) {
        impl_->mouseButtonBits |= bit;
        // A release clears only the bit in mouseButtonBits, so a quick click still leaves its mark
        // in unreadPresses.
        impl_->unreadPresses |= bit;
    } else {
        impl_->mouseButtonBits &= ~bit;
    }
}

KeyboardMode HostPort::keyboardMode() const {
    return impl_->keyboardMode;
}

std::uint8_t HostPort::latch(LatchByte which) const {
    // The enumerator's value is the index, so LatchByte must keep matching the order of biosData.
    return impl_->biosData[static_cast<int>(which)];
}

}  // namespace vex::platform
