// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/costs.h"
#include "platform/machine.h"
#include "platform/machine_impl.h"
#include "platform/palette.h"

namespace vex::platform {

// ---- helpers ----

int MachineState::highest() const {
    // The largest colour number for the mode. clampColour and putImage both take their limit from
    // here.
    switch (mode) {
        case ScreenMode::Cga:
            return 3;
        case ScreenMode::Ega:
            return 15;
        case ScreenMode::Vga:
            return 255;
        case ScreenMode::Text80:
            return 15;
    }
    return 15;
}

// Colours saturate and do not wrap: in CGA 7 becomes 3, in EGA 20 becomes 15, and negative numbers
// become 0.
int MachineState::clampColour(int colour) const {
    return std::clamp(colour, 0, highest());
}

// Points off the screen are dropped, so lines and circles may run past the edges. The colour is
// not clamped and no row version changes: callers must clamp first and touch the rows themselves.
void MachineState::setPixel(int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
    pixels[static_cast<std::size_t>(y) * kScreenWidth + x] = static_cast<std::uint8_t>(colour);
}

// Off-screen points read as colour 0, which lets capture take a rectangle that overlaps the edge.
std::uint8_t MachineState::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    return pixels[static_cast<std::size_t>(y) * kScreenWidth + x];
}

// Marks an inclusive range of pixel rows as changed by stamping them with a new screenVersion. The
// range is clipped, so -3 to 4 marks rows 0 to 4; in text mode, or with nothing left after
// clipping, the version does not move.
void MachineState::touchGraphicsRows(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, kScreenHeight - 1);
    if (!graphics() || top > bottom) return;
    ++screenVersion;
    std::fill(graphicsRowVersions.begin() + top, graphicsRowVersions.begin() + bottom + 1,
              screenVersion);
}

// Takes zero-based, inclusive rows. Nothing is clipped here, so callers must stay within 0 to
// kTextRows - 1, whereas cursorRow counts from 1.
void MachineState::touchTextRows(int first, int last) {
    ++screenVersion;
    std::fill(textRowVersions.begin() + first, textRowVersions.begin() + last + 1, screenVersion);
}

// Stamps both sets of rows whatever the mode, so that a mode switch also refreshes the set that
// was not in use.
void MachineState::touchAllRows() {
    ++screenVersion;
    graphicsRowVersions.fill(screenVersion);
    textRowVersions.fill(screenVersion);
}

// The background and CGA palette colour every pixel: a change redraws the whole screen.
void MachineState::setPalette(int newBackground, int newCgaPalette) {
    // Setting the same colours again must not cost a full redraw.
    if (newBackground == background && newCgaPalette == cgaPalette) return;
    background = newBackground;
    cgaPalette = newCgaPalette;
    touchAllRows();
}

void MachineState::scrollText() {
    if (mode == ScreenMode::Text80) {
        touchTextRows(0, kTextRows - 1);
        auto& page = pages[0];
        // The ranges overlap, but std::copy runs forwards and the destination starts before the
        // source, so each cell is read before it is overwritten.
        std::copy(page.begin() + kTextColumns, page.end(), page.begin());
        // The freed row takes the current attribute, so it shows the current background colour.
        // The graphics branch fills with colour 0 instead.
        std::fill(page.end() - kTextColumns, page.end(), TextCell{' ', textAttribute});
        return;
    }
    touchGraphicsRows(0, kScreenHeight - 1);
    // One text row is eight pixel rows high, so graphics modes scroll by that much.
    std::copy(pixels.begin() + 8 * kScreenWidth, pixels.end(), pixels.begin());
    std::fill(pixels.end() - 8 * kScreenWidth, pixels.end(), 0);
}

void MachineState::newLine() {
    cursorColumn = 1;
    // Rows count from 1. Moving below the last row scrolls the screen and keeps the cursor on that
    // row.
    if (++cursorRow > kTextRows) {
        scrollText();
        cursorRow = kTextRows;
    }
}

void MachineState::putCharacter(std::uint8_t character) {
    // The wrap waits for the next character. After the last column is filled the cursor stands one
    // past it, so a full line on the bottom row does not scroll the screen until something
    // follows.
    if (cursorColumn > textColumns()) newLine();
    if (mode == ScreenMode::Text80) {
        pages[0][(cursorRow - 1) * kTextColumns + (cursorColumn - 1)] = {character, textAttribute};
        touchTextRows(cursorRow - 1, cursorRow - 1);
    } else {
        // CGA text always uses colour 3; the other graphics modes use the colour set by
        // textColour.
        int colour = mode == ScreenMode::Cga ? 3 : clampColour(graphicsTextColour);
        // Cursor positions count from 1 and cells are 8 by 8: row 2, column 3 starts at x = 16, y
        // = 8.
        int x0 = 8 * (cursorColumn - 1), y0 = 8 * (cursorRow - 1);
        touchGraphicsRows(y0, y0 + 7);
        for (int y = 0; y < 8; ++y) {
            std::uint8_t bits = graphicsFont.glyphs.empty() ? 0 : graphicsFont.row(character, y);
            // Bit 7 is the leftmost pixel. Clear bits are written as colour 0, so a character
            // replaces what was under it; without a loaded font the cell is simply blanked.
            for (int x = 0; x < 8; ++x) setPixel(x0 + x, y0 + y, (bits & (0x80 >> x)) ? colour : 0);
        }
    }
    ++cursorColumn;
}

// Bresenham's line in integers, for any direction, with both end points drawn. The count includes
// steps that setPixel drops off the screen, and the caller's time cost is based on it.
int MachineState::linePixels(int x1, int y1, int x2, int y2, int colour) {
    touchGraphicsRows(std::min(y1, y2), std::max(y1, y2));
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // dy is kept negative so one error term serves both axes. From (0,0) to (4,2), err starts at 2
    // and the points are (0,0), (1,1), (2,1), (3,2), (4,2), a count of 5.
    int err = dx + dy, count = 0;
    while (true) {
        setPixel(x1, y1, colour);
        ++count;
        // Tested after drawing, so a line whose ends coincide still sets one pixel.
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
    lastX = x2;
    lastY = y2;
    return count;
}

// ---- host side ----

AdapterFormat Machine::currentFormat() const {
    // Text mode falls under the default and uses the VGA format, so putImage and capture have a
    // format in every mode.
    switch (impl_->mode) {
        case ScreenMode::Cga:
            return AdapterFormat::Cga;
        case ScreenMode::Ega:
            return AdapterFormat::Ega;
        default:
            return AdapterFormat::Vga;
    }
}

// ---- display services ----

void Machine::setScreenMode(ScreenMode mode) {
    auto& m = *impl_;
    m.mode = mode;
    // Pixels and text pages are both cleared whichever mode is chosen, so nothing old reappears
    // after a later switch.
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    m.textAttribute = 0x07;
    for (auto& page : m.pages) page.fill(TextCell{});
    m.graphicsTextColour = mode == ScreenMode::Cga ? 3 : 15;
    m.background = 0;
    m.cgaPalette = 0;
    m.cursorRow = m.cursorColumn = 1;
    // The last point starts at the centre of the screen; lineTo draws from there until another
    // call moves it.
    m.lastX = kScreenWidth / 2;
    m.lastY = kScreenHeight / 2;
    m.touchAllRows();
    m.finish(cost::kSetScreenMode);
}

void Machine::chooseCgaPalette(int background, int palette) {
    auto& m = *impl_;
    // Outside CGA the call has no effect but its time cost. The masks keep the background within 0
    // to 15 and the palette at 0 or 1.
    if (m.mode == ScreenMode::Cga) m.setPalette(background & 15, palette & 1);
    m.finish(cost::kPalette);
}

// Keeps the mode, text colours and palette, unlike setScreenMode, and in text mode clears page 0
// only.
void Machine::clearScreen() {
    auto& m = *impl_;
    if (m.graphics()) {
        std::fill(m.pixels.begin(), m.pixels.end(), 0);
        m.touchGraphicsRows(0, kScreenHeight - 1);
    } else {
        m.pages[0].fill(TextCell{' ', m.textAttribute});
        m.touchTextRows(0, kTextRows - 1);
    }
    m.cursorRow = m.cursorColumn = 1;
    m.lastX = kScreenWidth / 2;
    m.lastY = kScreenHeight / 2;
    m.finish(cost::kClearScreen);
}

void Machine::textColour(int foreground, std::optional<int> background) {
    auto& m = *impl_;
    switch (m.mode) {
        case ScreenMode::Text80: {
            // Without a background argument the present one is read back from bits 4 to 6 and
            // kept.
            int bg = background.value_or((m.textAttribute >> 4) & 7);
            // Foreground bits 0 to 3 stay in place, its bit 4 moves to bit 7, and the background
            // fills bits 4 to 6. Foreground 30 on background 1 gives 0x0E | 0x80 | 0x10 = 0x9E.
            m.textAttribute = static_cast<std::uint8_t>((foreground & 15) |
                                                        ((foreground & 16) << 3) | ((bg & 7) << 4));
            break;
        }
        case ScreenMode::Cga:
            // In CGA the first argument sets the screen background, since the text colour is fixed
            // at 3. The optional argument is not used.
            m.setPalette(foreground & 15, m.cgaPalette);
            break;
        case ScreenMode::Ega:
            m.graphicsTextColour = m.clampColour(foreground);
            if (background) m.setPalette(*background & 15, m.cgaPalette);
            break;
        case ScreenMode::Vga:
            m.graphicsTextColour = m.clampColour(foreground);
            break;
    }
    m.finish(cost::kTextColour);
}

void Machine::locate(int row, int column) {
    auto& m = *impl_;
    // Positions count from 1, and out-of-range values move to the nearest edge. The column limit
    // depends on the mode.
    m.cursorRow = std::clamp(row, 1, kTextRows);
    m.cursorColumn = std::clamp(column, 1, m.textColumns());
    m.finish(cost::kLocate);
}

void Machine::print(const std::string& text, bool lineEnd) {
    auto& m = *impl_;
    // Every byte is drawn as a character. Control codes get no special treatment, so a new line
    // comes only from lineEnd or from wrapping.
    for (char c : text) m.putCharacter(static_cast<std::uint8_t>(c));
    if (lineEnd) m.newLine();
    m.finish(cost::kPrintCall + cost::kPrintPerCell * static_cast<GameTime>(text.size()));
}

void Machine::printNumber(int value, bool lineEnd) {
    // A minus or a blank comes first and a blank follows: 7 prints as " 7 " and -12 as "-12 ".
    std::string text =
        (value < 0 ? "-" : " ") + std::to_string(std::abs(static_cast<long>(value))) + " ";
    print(text, lineEnd);
}

void Machine::printUsing6(int value) {
    std::string digits = std::to_string(value);
    // Pads on the left to six characters, so 42 gets four blanks before it. Longer numbers are
    // printed whole.
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), ' ');
    print(digits, false);
}

void Machine::plot(int x, int y, int colour) {
    auto& m = *impl_;
    if (m.graphics()) {
        // Points off the screen draw nothing, but they still become the last point, as they do in
        // text mode.
        m.setPixel(x, y, m.clampColour(colour));
        m.touchGraphicsRows(y, y);
    }
    m.lastX = x;
    m.lastY = y;
    m.finish(cost::kPlot);
}

int Machine::readPixel(int x, int y) {
    auto& m = *impl_;
    int value = m.graphics() ? m.getPixel(x, y) : 0;
    m.finish(cost::kReadPixel);
    return value;
}

void Machine::line(int x1, int y1, int x2, int y2, int colour) {
    auto& m = *impl_;
    int count = 0;
    if (m.graphics()) count = m.linePixels(x1, y1, x2, y2, m.clampColour(colour));
    // Repeated here because linePixels is skipped in text mode, and the last point must move there
    // too.
    m.lastX = x2;
    m.lastY = y2;
    m.finish(cost::kLineBase + cost::kLinePerPixel * count);
}

// Starts from the last point, which line then moves to the new end, so repeated calls draw a
// connected path.
void Machine::lineTo(int x2, int y2, int colour) {
    line(impl_->lastX, impl_->lastY, x2, y2, colour);
}

void Machine::filledBox(int x1, int y1, int x2, int y2, int colour) {
    auto& m = *impl_;
    // The corners may come in any order. Clipping before the loops keeps huge boxes cheap and
    // means only visible pixels are counted in the time cost.
    int left = std::max(0, std::min(x1, x2)), right = std::min(kScreenWidth - 1, std::max(x1, x2));
    int top = std::max(0, std::min(y1, y2)), bottom = std::min(kScreenHeight - 1, std::max(y1, y2));
    GameTime count = 0;
    if (m.graphics()) {
        int c = m.clampColour(colour);
        m.touchGraphicsRows(top, bottom);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) m.setPixel(x, y, c);
        // Each side is held at zero separately: for a box off the screen in both directions, say
        // -3 by -2, the product would otherwise be a positive 6.
        count =
            std::max(0, right - left + 1) * static_cast<GameTime>(std::max(0, bottom - top + 1));
    }
    // The last point is the second corner as given, not as clipped or sorted.
    m.lastX = x2;
    m.lastY = y2;
    m.finish(cost::kBoxBase + cost::kBoxPerPixel * count);
}

void Machine::circle(int cx, int cy, int radius, int colour) {
    auto& m = *impl_;
    int count = 0;
    if (m.graphics() && radius >= 0) {
        int c = m.clampColour(colour);
        m.touchGraphicsRows(cy - radius, cy + radius);
        // The midpoint method walks one eighth of the circle and mirrors each point into the other
        // seven. err tells whether the next point stays in the same column or x must step inwards.
        int x = radius, y = 0, err = 1 - radius;
        while (x >= y) {
            const int points[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                                      {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
            for (const auto& p : points) m.setPixel(cx + p[0], cy + p[1], c);
            // Mirrored points that coincide are still counted. Radius 2 takes two steps and counts
            // 16, though only 12 different pixels are set.
            count += 8;
            // y moves before err is updated, because both formulas use the new coordinates.
            ++y;
            if (err < 0) {
                err += 2 * y + 1;
            } else {
                --x;
                err += 2 * (y - x) + 1;
            }
        }
    }
    m.lastX = cx;
    m.lastY = cy;
    m.finish(cost::kCircleBase + cost::kCirclePerPixel * count);
}

namespace {

// One row of an image onto the screen, eight pixels at a time where no colour needs lowering
// to the mode's highest (an image unpacked in the mode's own format never does).
void drawRow(std::uint8_t* to, const std::uint8_t* from, int count, PutAction action, int top) {
    // With a limit of 255 no byte can be too large, so the scan is skipped. The count must be
    // above zero, since the maximum of an empty row cannot be read; putImage ensures that.
    if (top < 255 && *std::max_element(from, from + count) > top) {
        // A colour the mode cannot show: each pixel lowered to the highest it can.
        const auto ceiling = static_cast<std::uint8_t>(top);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t c = std::min(from[i], ceiling);
            // The colour is lowered before the XOR. The limits 3 and 15 are all ones in binary, so
            // combining two values within the limit cannot exceed it.
            to[i] = action == PutAction::Xor ? static_cast<std::uint8_t>(to[i] ^ c) : c;
        }
        return;
    }
    if (action == PutAction::Overwrite) {
        std::memcpy(to, from, static_cast<std::size_t>(count));
        return;
    }
    // Eight pixels at a time, then four, then one: sprites are seldom a multiple of eight wide.
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t a, b;
        // memcpy is used for the loads and stores because the row pointers need not be aligned for
        // wider integers.
        std::memcpy(&a, from + i, 8);
        std::memcpy(&b, to + i, 8);
        a ^= b;
        std::memcpy(to + i, &a, 8);
    }
    // At most seven pixels remain, so one group of four is enough: a width of 15 is handled as 8 +
    // 4 + 3.
    if (i + 4 <= count) {
        std::uint32_t a, b;
        std::memcpy(&a, from + i, 4);
        std::memcpy(&b, to + i, 4);
        a ^= b;
        std::memcpy(to + i, &a, 4);
        i += 4;
    }
    for (; i < count; ++i) to[i] ^= from[i];
}

}  // namespace

// With Xor, putting the same image twice at the same place in the same mode restores the pixels
// beneath it, which allows a sprite to be erased without saving the background.
void Machine::putImage(int x, int y, const SpriteImage& image, PutAction action) {
    auto& m = *impl_;
    AdapterFormat format = currentFormat();
    // The width is decoded by the current mode's format, so an image must have been packed for
    // that format to come out right.
    int width = spriteWidth(format, image), height = spriteHeight(image);
    if (m.graphics()) {
        int top = m.highest();
        m.touchGraphicsRows(y, y + height - 1);
        // Only the columns and rows on the screen are unpacked and drawn.
        int first = std::max(0, -x), last = std::min(width, kScreenWidth - x);
        const std::vector<std::uint8_t>& colours = spriteColours(format, image);
        for (int row = std::max(0, -y); row < height && y + row < kScreenHeight; ++row) {
            // An image wholly to the left or right has no visible columns. Stopping here also
            // keeps an empty row from reaching drawRow.
            if (first >= last) break;
            const std::uint8_t* from = colours.data() + static_cast<std::size_t>(row) * width;
            std::uint8_t* line = m.pixels.data() + static_cast<std::size_t>(y + row) * kScreenWidth;
            // At x = -3 with a width of 10, first is 3 and last is 10: seven pixels are drawn,
            // starting at screen column 0.
            drawRow(line + x + first, from + first, last - first, action, top);
        }
    }
    // The cost covers the whole image, including clipped parts, and is charged in text mode too.
    m.finish(cost::kPutBase + cost::kPutPerPixel * static_cast<GameTime>(width) * height);
}

SpriteImage Machine::capture(int x1, int y1, int x2, int y2) {
    auto& m = *impl_;
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // Both corners are included, so columns 10 and 3 give a width of 8. The corners may come in
    // any order.
    int width = right - left + 1, height = bottom - top + 1;
    std::vector<std::uint8_t> colours(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colours[static_cast<std::size_t>(y) * width + x] =
                m.graphics() ? m.getPixel(left + x, top + y) : 0;
    // Packed in the current mode's format, so putImage can draw it back in that mode. A capture in
    // text mode holds only colour 0.
    SpriteImage image = packSpriteImage(currentFormat(), width, height, colours);
    m.finish(cost::kCaptureBase + cost::kCapturePerPixel * static_cast<GameTime>(width) * height);
    return image;
}

void Machine::pageCopy(int from, int to) {
    auto& m = *impl_;
    // Copying a page onto itself, or using a number other than 0 or 1, changes nothing but still
    // costs time.
    if (from >= 0 && from < 2 && to >= 0 && to < 2 && from != to) {
        m.pages[to] = m.pages[from];
        // Row versions track page 0 only, so a copy to page 1 marks no rows as changed.
        if (to == 0) m.touchTextRows(0, kTextRows - 1);
    }
    m.finish(cost::kPageCopy);
}

}  // namespace vex::platform
