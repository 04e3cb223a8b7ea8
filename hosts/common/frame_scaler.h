#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace vex::hosts {

enum class ScalingMode { Sharp, Integer, Stretch, SquarePixels };

std::optional<ScalingMode> scalingModeFromName(std::string_view name);
const char* scalingModeName(ScalingMode mode);

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where a source picture of srcWidth x srcHeight goes in an output of outWidth x outHeight.
// The source is either 320x200 or 640x400, both shown 4:3 except in SquarePixels (16:10).
PixelRect pictureRect(ScalingMode mode, int srcWidth, int srcHeight, int outWidth, int outHeight);

// The screen as 0xAARRGGBB pixels in its own resolution (320x200, or 640x400 for text).
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Reads the screen; text cells and the palette are compared with the last call so an
// unchanged text screen is not drawn again. Returns false when nothing changed.
class ScreenReader {
  public:
    bool read(const platform::HostPort& machine, ScreenPixels& out);

  private:
    bool text_ = false;
    std::vector<std::uint16_t> cells_;
    std::array<std::uint32_t, 256> palette_{};
};

// The picture as the window shows it, in the window's own pixels: whole-number nearest
// enlargement then a linear scale (or pure nearest in Integer mode), done with per-column and
// per-row weights worked out once per size. Only the rows under changed source rows are
// redrawn.
class FrameScaler {
  public:
    void configure(ScalingMode mode, int outWidth, int outHeight);
    // Takes the new source; returns the output rows [first, last) that changed (empty when
    // none).
    std::pair<int, int> update(const ScreenPixels& source);
    // Redraw everything at the next update.
    void invalidate() { valid_ = false; }

    int width() const { return outWidth_; }
    int height() const { return outHeight_; }
    const std::uint32_t* pixels() const { return out_.data(); }
    PixelRect picture() const { return picture_; }

  private:
    struct Tap {
        int first;             // source index
        int second;            // source index
        std::uint32_t weight;  // of `second`, 0..256
    };
    void build(int srcWidth, int srcHeight);
    void scaleRow(const std::uint32_t* src, std::uint32_t* dst) const;

    ScalingMode mode_ = ScalingMode::Sharp;
    int outWidth_ = 0, outHeight_ = 0;
    int srcWidth_ = 0, srcHeight_ = 0;
    bool valid_ = false;
    PixelRect picture_;
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint32_t> last_;  // the source as last scaled
    std::vector<std::uint32_t> wide_;  // each source row scaled across, srcHeight rows
    std::vector<std::uint32_t> out_;
};

// The picture as FrameScaler draws it, as RGB (for the screenshot key).
std::vector<std::uint8_t> scaledRgb(const ScreenPixels& source, ScalingMode mode, int width,
                                    int height);

}  // namespace vex::hosts
