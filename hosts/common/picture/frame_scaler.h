// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/picture/pixel_rect.h"
#include "hosts/common/picture/screen_source.h"

namespace vex::hosts {

enum class ScalingMode { Sharp, Integer, Stretch, SquarePixels };
// Their names, in the enum's order.
inline constexpr std::string_view kScalingModeNames[] = {"sharp", "integer", "stretch",
                                                         "square-pixels"};

std::optional<ScalingMode> scalingModeFromName(std::string_view name);
const char* scalingModeName(ScalingMode mode);

// Where a source picture of srcWidth x srcHeight goes in an output of outWidth x outHeight.
// The source is either 320x200 or 640x400, both shown 4:3 except in SquarePixels (16:10).
PixelRect pictureRect(ScalingMode mode, int srcWidth, int srcHeight, int outWidth, int outHeight);

// The picture in the output's own pixels: whole-number nearest enlargement then a linear
// scale (pure nearest in Integer mode while whole factors fit); smaller than the source, each
// output pixel averages the source pixels it covers, so no pixel is ever dropped. Weights per
// column and per row are worked out once per size; only rows under changed source rows are
// redrawn, from the few source rows they blend, scaled across as they are needed.
class FrameScaler {
  public:
    void configure(ScalingMode mode, int outWidth, int outHeight);
    // The CRT look folded into the weights: a mask across, scanlines down.
    void setCrt(bool on);
    bool crt() const { return crt_; }
    // Takes the new source and, for each source row, the columns that changed; returns the
    // output rows [first, last) that changed (empty when none).
    std::pair<int, int> update(const ScreenPixels& source,
                               const std::vector<ColumnSpan>& changedRows);
    // The part of the output the last update redrew (empty when none), and within it, for
    // each output row, the columns redrawn.
    PixelRect changedArea() const { return changedArea_; }
    const std::vector<ColumnSpan>& changedColumns() const { return outChanged_; }
    // Whether the last update drew the whole output afresh, margins and all.
    bool redrewAll() const { return redrewAll_; }
    // Redraw everything at the next update.
    void invalidate() { valid_ = false; }
    // Draw the output into `pixels` (rows `stride` pixels apart, at least width() wide) instead
    // of a buffer of its own, such as a window's surface: a frame's memory, and a copy of each
    // change, saved. A new place is drawn all over at the next update. nullptr: its own again.
    void drawInto(std::uint32_t* pixels, int stride);

    int width() const { return outWidth_; }
    int height() const { return outHeight_; }
    // The output, rows width() apart; nullptr while it is drawn elsewhere (drawInto).
    const std::uint32_t* pixels() const { return own_.get(); }
    PixelRect picture() const { return picture_; }

    // Which source pixels make one output pixel, with weights in 256ths summing to 256.
    struct Tap {
        int first;   // source index of the first weight
        int count;   // how many source pixels in a row
        int weight;  // index of the first weight in weights_
    };

  private:
    void build(int srcWidth, int srcHeight);
    std::vector<Tap> taps(int length, int source, int factor, bool nearest);
    // Columns [from, to) of the picture.
    void scaleRow(const std::uint32_t* src, std::uint32_t* dst, int from, int to) const;
    // Source row `row` scaled across, valid at least in the picture's columns `span`.
    const std::uint32_t* scaledAcross(const ScreenPixels& source, int row, ColumnSpan span);
    // Columns [skip, skip + count) of the tap's rows, scaled across, blended into `dst`.
    void blendRows(const Tap& tap, const std::uint32_t* const* across, int skip, int count,
                   std::uint32_t* dst) const;
    void blackenMargins();
    // The picture's columns that show source columns [first, last).
    ColumnSpan columnsShowing(ColumnSpan source) const;

    ScalingMode mode_ = ScalingMode::Sharp;
    int outWidth_ = 0, outHeight_ = 0;
    int srcWidth_ = 0, srcHeight_ = 0;
    bool valid_ = false;
    bool crt_ = false;
    PixelRect picture_;
    std::vector<Tap> columns_, rows_;
    std::vector<ColumnSpan> reach_;  // per source column, the picture's columns that read it
    std::vector<std::uint32_t> weights_;
    // Source rows scaled across, row k in slot k % slots, as many slots as an output row
    // blends rows: a few rows instead of a second frame. What a slot holds lasts one update.
    struct Held {
        int row = -1;
        ColumnSpan span;  // the picture's columns it holds
    };
    int slots_ = 1;
    std::vector<std::uint32_t> across_;
    std::vector<Held> held_;
    std::vector<const std::uint32_t*> tapRows_;
    // Never filled as it is made: the full update after build() draws all of the output but
    // the margins, which build() blacks.
    std::unique_ptr<std::uint32_t[]> own_;  // the output, when not drawn elsewhere
    std::size_t outSize_ = 0;
    std::uint32_t* out_ = nullptr;  // where the output is drawn: own_'s, or another place
    bool elsewhere_ = false;
    int stride_ = 0;  // of the output's rows
    PixelRect changedArea_;
    bool redrewAll_ = false;
    std::vector<ColumnSpan> wideChanged_;  // per source row, the picture's columns that changed
    std::vector<ColumnSpan> outChanged_;
};

}  // namespace vex::hosts
