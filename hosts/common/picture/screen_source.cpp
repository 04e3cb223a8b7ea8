// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/picture/screen_source.h"

#include <algorithm>

namespace vex::hosts {

namespace {

// Turns the machine's screen into pixels of its own resolution and notes for each row which
// columns differ from the last read. ScreenReader::read compares mode, version and palette with
// those it kept, chooses a full or a partial read, prepares the buffers and the colour table, and
// leaves the drawing to readGraphics or readText. Both skip rows whose version is not above seen_,
// so seen_ may move on only after they return. The pixels and colour numbers stay between reads,
// as the next comparison is made against them.
constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// 0xAARRGGBB to the word whose bytes in memory are R, G, B, A.
std::uint32_t toRgbaBytes(std::uint32_t argb) {
    // Green and alpha stay and red and blue change places: 0xFF112233 becomes 0xFF332211, which a
    // little-endian machine stores as 11 22 33 FF.
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

}  // namespace

bool ScreenReader::read(const platform::HostPort& screen) {
    const bool text = screen.screenMode() == platform::ScreenMode::Text80;
    const std::uint64_t version = screen.screenVersion();
    if (valid_ && text == text_ && version == seen_) {
        // The spans of the read before are wiped, so that changedRows() does not report them a
        // second time.
        std::fill(changed_.begin(), changed_.end(), ColumnSpan{});
        return false;
    }
    const auto palette = screen.displayPalette();
    // A new palette recolours pixels whose colour numbers stay the same, which readGraphics would
    // not notice, so it too forces a full read.
    const bool full = !valid_ || text != text_ || palette != palette_;
    if (full) {
        pixels_.width =
            text ? platform::HostPort::kTextColumns * kCellWidth : platform::HostPort::kScreenWidth;
        pixels_.height =
            text ? platform::HostPort::kTextRows * kCellHeight : platform::HostPort::kScreenHeight;
        // Starting from opaque black gives a defined colour to pixels that a short row does not
        // reach.
        pixels_.argb.assign(static_cast<std::size_t>(pixels_.width) * pixels_.height, kOpaque);
    }
    // A full read tells every pixel, whatever was there before.
    changed_.assign(static_cast<std::size_t>(pixels_.height),
                    full ? ColumnSpan{0, pixels_.width} : ColumnSpan{});
    text_ = text;
    if (full)
        for (std::size_t i = 0; i < palette.size(); ++i)
            colours_[i] =
                order_ == Order::Argb ? kOpaque | palette[i] : toRgbaBytes(kOpaque | palette[i]);
    palette_ = palette;
    if (text)
        readText(screen, full);
    else
        readGraphics(screen, full);
    seen_ = version;
    valid_ = true;
    return true;
}

// Narrows from both ends to a single span, equal pixels in between included: differences at
// columns 3 and 10 give {3, 11}.
void ScreenReader::replaceRow(int y, const std::uint32_t* row) {
    std::uint32_t* at = &pixels_.argb[static_cast<std::size_t>(y) * pixels_.width];
    int first = 0, last = pixels_.width;
    while (first < last && at[first] == row[first]) ++first;
    while (last > first && at[last - 1] == row[last - 1]) --last;
    if (first == last) return;
    std::copy(row + first, row + last, at + first);
    ColumnSpan& span = changed_[y];
    if (span.empty()) span = {first, last};  // a full read has it all already
}

void ScreenReader::readGraphics(const platform::HostPort& screen, bool full) {
    // The rows are compared as the machine's colour numbers, a quarter of the bytes of their
    // pixels, and only the part that differs is looked up in the palette.
    const int width = pixels_.width;
    if (full) indices_.resize(pixels_.argb.size());  // each row read whole below
    for (int y = 0; y < pixels_.height; ++y) {
        if (!full && screen.graphicsRowVersion(y) <= seen_) continue;
        const auto row = screen.graphicsRow(y);
        std::uint8_t* kept = &indices_[static_cast<std::size_t>(y) * width];
        // A row of another length than the screen is read only as far as both reach.
        int first = 0, last = std::min(width, static_cast<int>(row.size()));
        if (!full) {
            while (first < last && kept[first] == row[first]) ++first;
            while (last > first && kept[last - 1] == row[last - 1]) --last;
            // The version moved but the colour numbers did not, so the row stays unmarked.
            if (first == last) continue;
            changed_[y] = {first, last};
        }
        std::uint32_t* out = &pixels_.argb[static_cast<std::size_t>(y) * width];
        for (int x = first; x < last; ++x) {
            kept[x] = row[x];
            out[x] = colours_[row[x]];
        }
    }
}

void ScreenReader::readText(const platform::HostPort& screen, bool full) {
    const platform::Font& font = screen.textFont();
    const int width = pixels_.width;
    scratch_.resize(static_cast<std::size_t>(width) * kCellHeight);
    for (int row = 0; row < platform::HostPort::kTextRows; ++row) {
        if (!full && screen.textRowVersion(row) <= seen_) continue;
        std::fill(scratch_.begin(), scratch_.end(), kOpaque);
        const auto cells = screen.textRow(row);
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            const platform::TextCell cell = cells[column];
            // Attribute 0x9E gives foreground 14 and background 1: the top bit is masked off,
            // which keeps backgrounds to the first eight colours.
            const std::uint32_t foreground = colours_[cell.attribute & 0x0F];
            const std::uint32_t background = colours_[(cell.attribute >> 4) & 0x07];
            for (int y = 0; y < kCellHeight; ++y) {
                const std::uint8_t bits =
                    font.height > 0 ? font.row(cell.character, y * font.height / kCellHeight) : 0;
                std::uint32_t* out =
                    &scratch_[static_cast<std::size_t>(y) * width + column * kCellWidth];
                if (bits == 0) {
                    // Most of a text screen: blank cells, and the gaps between lines.
                    std::fill(out, out + kCellWidth, background);
                    continue;
                }
                // The highest bit is the leftmost pixel.
                for (int x = 0; x < kCellWidth; ++x)
                    out[x] = (bits & (0x80 >> x)) ? foreground : background;
            }
        }
        // A full read has every row marked changed already: nothing to compare.
        if (full)
            std::copy(scratch_.begin(), scratch_.end(),
                      &pixels_.argb[static_cast<std::size_t>(row) * kCellHeight * width]);
        else
            for (int y = 0; y < kCellHeight; ++y)
                replaceRow(row * kCellHeight + y, &scratch_[static_cast<std::size_t>(y) * width]);
    }
}

}  // namespace vex::hosts
