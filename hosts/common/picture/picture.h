// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "hosts/common/picture/frame_scaler.h"
#include "hosts/common/picture/rgb_image.h"
#include "hosts/common/picture/screen_source.h"
#include "platform/host_port.h"

namespace vex::hosts {

// Screenshots are 4:3 with square pixels, whatever the window's size.
constexpr int kScreenshotWidth = 1280;
constexpr int kScreenshotHeight = 960;

// What one update of the picture redrew: all a window has to copy.
struct PictureChange {
    int first = 0, last = 0;              // the output rows [first, last); first == last when none
    PixelRect area;                       // within those rows, the part that changed
    std::span<const ColumnSpan> columns;  // for each output row, the columns redrawn
    bool all = false;                     // every pixel of the output drawn afresh
    std::pair<int, int> rows() const { return {first, last}; }
};

// The one way the screen becomes a picture, for the window and for every screenshot: the
// machine's screen through its palette, scaled to the output, then the CRT look if it is on.
// Each stage redraws only the rows under what changed.
class Picture {
  public:
    void configure(ScalingMode mode, int width, int height);
    void setCrt(bool on) { scaler_.setCrt(on); }
    bool crt() const { return scaler_.crt(); }
    // Reads the screen and redraws what changed. The columns stay valid until the next call.
    PictureChange update(const platform::HostPort& machine);
    // Everything is drawn again at the next update.
    void invalidate();
    // The output drawn straight into `pixels` (see FrameScaler::drawInto); nullptr: its own.
    void drawInto(std::uint32_t* pixels, int stride) { scaler_.drawInto(pixels, stride); }

    int width() const { return scaler_.width(); }
    int height() const { return scaler_.height(); }
    // 0xFFRRGGBB, width() by height(), rows top to bottom; nullptr while drawn elsewhere.
    const std::uint32_t* pixels() const { return scaler_.pixels(); }
    // Where the screen lies in the output (the rest is black).
    PixelRect picture() const { return scaler_.picture(); }

  private:
    ScreenReader reader_;
    FrameScaler scaler_;
};

RgbImage toRgb(const std::uint32_t* argb, int width, int height);

// The screen as a screenshot shows it: 1280x960, sharp scaling, the CRT look if asked.
RgbImage screenshotImage(const platform::HostPort& machine, bool crt = false);

}  // namespace vex::hosts
