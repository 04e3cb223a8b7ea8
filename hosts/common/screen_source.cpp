/*
 * Keeps a 32-bit pixel copy of the machine's screen and redraws only the rows that changed since
 * the last read. read() chooses between no work, the changed rows and a full redraw, then calls
 * the text or the graphics reader. Both compare row versions with seen_ and mark in changed_ the
 * pixel rows they rewrote.
 */
#include "hosts/common/screen_source.h"

#include <algorithm>

namespace vex::hosts {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

}  // namespace

bool ScreenReader::read(const platform::HostPort& screen) {
    const bool text = screen.screenMode() == platform::ScreenMode::Text80;
    const std::uint64_t version = screen.screenVersion();
    if (valid_ && text == text_ && version == seen_) {
        std::fill(changed_.begin(), changed_.end(), 0);
        return false;
    }
    const auto palette = screen.displayPalette();
    // The pixels hold colours already looked up, so a new palette makes every row stale, even one
    // whose own version has not moved.
    const bool full = !valid_ || text != text_ || palette != palette_;
    if (full) {
        pixels_.width =
            text ? platform::HostPort::kTextColumns * kCellWidth : platform::HostPort::kScreenWidth;
        pixels_.height =
            text ? platform::HostPort::kTextRows * kCellHeight : platform::HostPort::kScreenHeight;
        pixels_.argb.assign(static_cast<std::size_t>(pixels_.width) * pixels_.height, kOpaque);
        changed_.assign(static_cast<std::size_t>(pixels_.height), 1);
    }
    text_ = text;
    palette_ = palette;
    if (text)
        readText(screen, full);
    else
        readGraphics(screen, full);
    // Set only after the rows are read: both readers compare row versions with the previous value.
    seen_ = version;
    valid_ = true;
    return true;
}

void ScreenReader::readGraphics(const platform::HostPort& screen, bool full) {
    const int width = pixels_.width;
    for (int y = 0; y < pixels_.height; ++y) {
        const bool changed = full || screen.graphicsRowVersion(y) > seen_;
        changed_[y] = changed;
        if (!changed) continue;
        const auto colours = screen.graphicsRow(y);
        std::uint32_t* out = &pixels_.argb[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width && x < static_cast<int>(colours.size()); ++x)
            out[x] = kOpaque | palette_[colours[x]];
    }
}

void ScreenReader::readText(const platform::HostPort& screen, bool full) {
    const platform::Font& font = screen.textFont();
    for (int row = 0; row < platform::HostPort::kTextRows; ++row) {
        const bool changed = full || screen.textRowVersion(row) > seen_;
        // One text row covers 16 pixel rows, so text row 2 marks pixel rows 32 to 47.
        std::fill_n(changed_.begin() + row * kCellHeight, kCellHeight, changed);
        if (!changed) continue;
        const auto cells = screen.textRow(row);
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            const platform::TextCell cell = cells[column];
            const std::uint32_t foreground = kOpaque | palette_[cell.attribute & 0x0F];
            // Attribute 0x1E gives foreground 14 on background 1; the top bit is masked off, so
            // 0x9E looks the same.
            const std::uint32_t background = kOpaque | palette_[(cell.attribute >> 4) & 0x07];
            for (int y = 0; y < kCellHeight; ++y) {
                // Glyphs are stretched to the cell height: with an 8-row font each glyph row shows
                // twice. A font of no height leaves plain background.
                const std::uint8_t bits =
                    font.height > 0 ? font.row(cell.character, y * font.height / kCellHeight) : 0;
                std::uint32_t* out =
                    &pixels_.argb[static_cast<std::size_t>(row * kCellHeight + y) * pixels_.width +
                                  column * kCellWidth];
                for (int x = 0; x < kCellWidth; ++x)
                    out[x] = (bits & (0x80 >> x)) ? foreground : background;
            }
        }
    }
}

}  // namespace vex::hosts
