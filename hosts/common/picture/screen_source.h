// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host_port.h"

namespace vex::hosts {

// The screen as 0xFFRRGGBB pixels in its own resolution (320x200, or 640x400 for text); from a
// reader made for the page's canvas, the words hold the bytes R, G, B, 255 in memory order.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The columns [first, last) of one row that changed; none when first >= last.
struct ColumnSpan {
    int first = 0;
    int last = 0;
    bool empty() const { return first >= last; }
};

// The first stage of the picture: the machine's screen through its palette. Keeps the
// pixels of the last read and redraws only the rows the machine says changed since; of
// those, it tells only the pixels that differ (in colour number, on a graphics screen), as a
// sprite moved a few pixels changes no more.
class ScreenReader {
  public:
    // Argb: 0xFFRRGGBB words. RgbaBytes: the bytes a canvas's image data holds, so that the
    // page can take the pixels as they are.
    enum class Order { Argb, RgbaBytes };
    explicit ScreenReader(Order order = Order::Argb) : order_(order) {}

    // Returns false when nothing changed since the last read.
    bool read(const platform::HostPort& screen);
    const ScreenPixels& pixels() const { return pixels_; }
    // After a read: one span per row of pixels(), the pixels that changed.
    const std::vector<ColumnSpan>& changedRows() const { return changed_; }
    // The next read redraws everything.
    void invalidate() { valid_ = false; }

  private:
    void readGraphics(const platform::HostPort& screen, bool full);
    void readText(const platform::HostPort& screen, bool full);
    // Puts `row` in place of row y, noting which of its pixels differ.
    void replaceRow(int y, const std::uint32_t* row);

    Order order_;
    bool valid_ = false;
    bool text_ = false;
    std::uint64_t seen_ = 0;                    // the screen version drawn
    std::array<std::uint32_t, 256> palette_{};  // the machine's, as last read
    std::array<std::uint32_t, 256> colours_{};  // the same, opaque, in order_
    ScreenPixels pixels_;
    std::vector<ColumnSpan> changed_;
    std::vector<std::uint8_t> indices_;   // the graphics screen's colour numbers, as last read
    std::vector<std::uint32_t> scratch_;  // text rows as newly drawn
};

}  // namespace vex::hosts
