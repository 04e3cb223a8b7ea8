/*
 * Turns the emulated screen into pixels and enlarges them to fit an output of a given size.
 * ScreenReader fills a ScreenPixels at the screen's own resolution, and FrameScaler::update turns
 * that into the output buffer. Scaling runs in two passes: changed source rows are stretched
 * across into `wide_`, then output rows are made from one or two of those. The weights for both
 * passes are rebuilt only when the mode, output size or source size changes. Call configure before
 * update, and update before reading pixels().
 */
#include "hosts/common/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vex::hosts {

namespace {

constexpr std::uint32_t kBlack = 0xFF000000;

struct ModeName {
    ScalingMode mode;
    const char* name;
};
constexpr ModeName kModeNames[] = {{ScalingMode::Sharp, "sharp"},
                                   {ScalingMode::Integer, "integer"},
                                   {ScalingMode::Stretch, "stretch"},
                                   {ScalingMode::SquarePixels, "square-pixels"}};

// Mixes two colours, with `weight` from 0 (all `a`) to 256 (all `b`). Red and blue share one
// multiplication because the empty byte between them takes the overflow of blue; even at 255 * 256
// plus the rounding half, red still fits in 32 bits. Mixing 0 and 255 at weight 128 gives (32640 +
// 128) >> 8 = 128. Alpha is always set to opaque.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    std::uint32_t rb = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight + 0x800080) >> 8;
    std::uint32_t g = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight + 0x008000) >> 8;
    return kBlack | (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

std::optional<ScalingMode> scalingModeFromName(std::string_view name) {
    for (const ModeName& entry : kModeNames)
        if (name == entry.name) return entry.mode;
    return std::nullopt;
}

const char* scalingModeName(ScalingMode mode) {
    for (const ModeName& entry : kModeNames)
        if (mode == entry.mode) return entry.name;
    return "sharp";
}

PixelRect pictureRect(ScalingMode mode, int srcWidth, int srcHeight, int outWidth, int outHeight) {
    // When the leftover space is odd, the extra pixel goes to the right or the bottom.
    auto centred = [&](int width, int height) {
        return PixelRect{(outWidth - width) / 2, (outHeight - height) / 2, width, height};
    };
    // The largest rectangle of the given shape, limited by width or by height, whichever binds
    // first. For 4:3 in 1920x1080 the width is min(1920, 1440) = 1440, the height 1080 and the
    // left edge 240.
    auto largest = [&](int aspectX, int aspectY) {
        int width = std::min(outWidth, outHeight * aspectX / aspectY);
        return centred(width, width * aspectY / aspectX);
    };
    switch (mode) {
        case ScalingMode::Stretch:
            return PixelRect{0, 0, outWidth, outHeight};
        case ScalingMode::SquarePixels:
            return largest(srcWidth, srcHeight);
        case ScalingMode::Integer: {
            // Whole-number factors with pixels 6/5 as tall as wide, as on a 4:3 monitor.
            for (int across = outWidth / srcWidth; across >= 1; --across) {
                // Rounding gives the pairs 1x1, 2x2, 3x4, 4x5 and 5x6. For 320x200 in 1280x960,
                // 4x5 would need 1000 rows, so 3x4 is taken and the picture is 960x800.
                int down = std::max(1, static_cast<int>(std::lround(across * 1.2)));
                if (down * srcHeight <= outHeight)
                    return centred(across * srcWidth, down * srcHeight);
            }
            // No whole factor fits, for instance because the output is narrower than the source.
            // The picture is then shrunk to 4:3, and FrameScaler still samples it by nearest pixel
            // in this mode.
            return largest(4, 3);
        }
        case ScalingMode::Sharp:
            break;
    }
    return largest(4, 3);
}

bool ScreenReader::read(const platform::HostPort& machine, ScreenPixels& out) {
    const auto palette = machine.displayPalette();
    if (machine.screenMode() != platform::ScreenMode::Text80) {
        // Forgetting the text state forces a full draw when text mode returns, even if its cells
        // are the same as before: `out` now holds a graphics picture. Graphics frames are not
        // compared here; FrameScaler::update finds their changed rows.
        text_ = false;
        out.width = platform::Machine::kScreenWidth;
        out.height = platform::Machine::kScreenHeight;
        out.argb.resize(static_cast<std::size_t>(out.width) * out.height);
        std::uint32_t* at = out.argb.data();
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) *at++ = kBlack | palette[machine.pixelAt(x, y)];
        return true;
    }
    constexpr int kRows = platform::Machine::kTextRows;
    constexpr int kColumns = platform::Machine::kTextColumns;
    // One cell packs the character in the low byte and the attribute in the high byte, so 'A' with
    // attribute 0x1F is 0x1F41. The machine counts rows and columns from 1, the vector from 0.
    std::vector<std::uint16_t> cells(kRows * kColumns);
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column)
            cells[(row - 1) * kColumns + column - 1] = static_cast<std::uint16_t>(
                machine.textChar(row, column) | machine.textAttribute(row, column) << 8);
    // `out` is not touched on this path, so the caller must pass the same ScreenPixels each time
    // and leave its contents alone between calls.
    if (text_ && cells == cells_ && palette == palette_) return false;
    text_ = true;
    cells_ = std::move(cells);
    palette_ = palette;

    out.width = kColumns * 8;
    out.height = kRows * 16;
    out.argb.assign(static_cast<std::size_t>(out.width) * out.height, kBlack);
    const platform::Font& font = machine.textFont();
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const std::uint16_t cell = cells_[row * kColumns + column];
            const std::uint32_t foreground = kBlack | palette[(cell >> 8) & 0x0F];
            // Only three bits select the background; the top bit of the attribute is ignored.
            // Attribute 0x9F therefore draws colour 15 on colour 1.
            const std::uint32_t background = kBlack | palette[(cell >> 12) & 0x07];
            for (int y = 0; y < 16; ++y) {
                // Cells are 16 rows tall whatever the font: with an 8-row font each font row is
                // used twice. A font of height 0 leaves just the background.
                const std::uint8_t bits =
                    font.height > 0 ? font.row(cell & 0xFF, y * font.height / 16) : 0;
                std::uint32_t* line =
                    &out.argb[static_cast<std::size_t>(row * 16 + y) * out.width + column * 8];
                for (int x = 0; x < 8; ++x)
                    line[x] = (bits & (0x80 >> x)) ? foreground : background;
            }
        }
    }
    return true;
}

void FrameScaler::configure(ScalingMode mode, int outWidth, int outHeight) {
    if (mode == mode_ && outWidth == outWidth_ && outHeight == outHeight_) return;
    mode_ = mode;
    outWidth_ = std::max(1, outWidth);
    outHeight_ = std::max(1, outHeight);
    // The buffers keep their old size until the next update rebuilds them, while width() and
    // height() already give the new one. Do not read pixels() in between.
    valid_ = false;
}

void FrameScaler::build(int srcWidth, int srcHeight) {
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    picture_ = pictureRect(mode_, srcWidth, srcHeight, outWidth_, outHeight_);
    // One whole-number factor for both axes, as the monitor's sharp look wants.
    const int factor =
        std::max(1, std::min(picture_.width / srcWidth, picture_.height / srcHeight));
    // Maps each output position to one or two source positions. Take 320 columns shown at 1440
    // with factor 4, so `sharp` is 1280. Output column 4 lies at 4.5 * 1280 / 1440 - 0.5 = 3.5,
    // between enlarged columns 3 and 4, which belong to source columns 0 and 1, giving Tap{0, 1,
    // 128}. Column 3 lies at about 2.61, inside source column 0, and is a plain copy. Only pixel
    // edges are softened.
    auto taps = [&](int length, int source) {
        std::vector<Tap> result(static_cast<std::size_t>(std::max(0, length)));
        const int sharp = source * factor;
        for (int i = 0; i < length; ++i) {
            // With an exact multiple there is nothing to blend. The product is taken in 64 bits so
            // it cannot overflow.
            if (mode_ == ScalingMode::Integer || sharp == length) {
                const int at = static_cast<int>(static_cast<std::int64_t>(i) * source / length);
                result[i] = Tap{at, at, 0};
                continue;
            }
            double position = (i + 0.5) * sharp / length - 0.5;
            // Pixel centres at the borders can map just outside the enlarged picture: column 0
            // above gives about -0.06.
            position = std::clamp(position, 0.0, static_cast<double>(sharp - 1));
            const int i0 = static_cast<int>(position);
            const int i1 = std::min(i0 + 1, sharp - 1);
            const auto weight = static_cast<std::uint32_t>(std::lround((position - i0) * 256));
            const int first = i0 / factor, second = i1 / factor;
            // A tap that needs one source pixel gets weight 0, which lets scaleRow and update copy
            // instead of blend. Rounding can raise the weight to 256, which means `second` alone.
            if (first == second || weight == 0)
                result[i] = Tap{first, first, 0};
            else if (weight >= 256)
                result[i] = Tap{second, second, 0};
            else
                result[i] = Tap{first, second, weight};
        }
        return result;
    };
    columns_ = taps(picture_.width, srcWidth);
    rows_ = taps(picture_.height, srcHeight);
    wide_.assign(static_cast<std::size_t>(picture_.width) * srcHeight, kBlack);
    out_.assign(static_cast<std::size_t>(outWidth_) * outHeight_, kBlack);
    last_.clear();
    valid_ = true;
}

void FrameScaler::scaleRow(const std::uint32_t* src, std::uint32_t* dst) const {
    for (const Tap& tap : columns_)
        *dst++ =
            tap.weight == 0 ? src[tap.first] : blend(src[tap.first], src[tap.second], tap.weight);
}

std::pair<int, int> FrameScaler::update(const ScreenPixels& source) {
    bool full = false;
    if (!valid_ || source.width != srcWidth_ || source.height != srcHeight_) {
        build(source.width, source.height);
        full = true;
    }
    // Without a previous source of the same size, every row counts as changed. The test of `full`
    // below must come before memcmp, which would otherwise read outside `last_`.
    if (full || last_.size() != source.argb.size()) full = true;
    const std::size_t srcStride = static_cast<std::size_t>(srcWidth_);
    const std::size_t wideStride = static_cast<std::size_t>(picture_.width);
    std::vector<char> changed(static_cast<std::size_t>(srcHeight_), 0);
    bool any = full;
    for (int y = 0; y < srcHeight_; ++y) {
        const std::uint32_t* row = &source.argb[y * srcStride];
        if (!full && std::memcmp(row, &last_[y * srcStride], srcStride * 4) == 0) continue;
        changed[y] = 1;
        any = true;
        scaleRow(row, &wide_[y * wideStride]);
    }
    if (!any) return {0, 0};
    last_ = source.argb;

    int first = outHeight_, last = 0;
    for (int i = 0; i < picture_.height; ++i) {
        const Tap& tap = rows_[i];
        // An output row may mix two source rows, so a change in either one redraws it.
        if (!changed[tap.first] && !changed[tap.second]) continue;
        const int y = picture_.y + i;
        if (y < 0 || y >= outHeight_) continue;
        std::uint32_t* dst =
            &out_[static_cast<std::size_t>(y) * outWidth_ + std::max(0, picture_.x)];
        const std::uint32_t* a = &wide_[tap.first * wideStride];
        const std::uint32_t* b = &wide_[tap.second * wideStride];
        // Clips a picture that reaches past the left or right edge: the hidden columns are skipped
        // in the source rows and `count` stops at the output's edge.
        const int skip = std::max(0, -picture_.x);
        const int count = std::min(picture_.width - skip, outWidth_ - std::max(0, picture_.x));
        if (tap.weight == 0)
            std::memcpy(dst, a + skip, static_cast<std::size_t>(count) * 4);
        else
            for (int x = 0; x < count; ++x) dst[x] = blend(a[skip + x], b[skip + x], tap.weight);
        first = std::min(first, y);
        last = std::max(last, y + 1);
    }
    // A rebuild also blackens the area around the picture, so the whole output is reported and not
    // just the picture's rows.
    if (full) return {0, outHeight_};
    return first < last ? std::pair<int, int>{first, last} : std::pair<int, int>{0, 0};
}

std::vector<std::uint8_t> scaledRgb(const ScreenPixels& source, ScalingMode mode, int width,
                                    int height) {
    // A new scaler has no earlier source, so its single update draws everything.
    FrameScaler scaler;
    scaler.configure(mode, width, height);
    scaler.update(source);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const std::uint32_t* at = scaler.pixels();
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        rgb[i * 3] = static_cast<std::uint8_t>(at[i] >> 16);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>(at[i] >> 8);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>(at[i]);
    }
    return rgb;
}

}  // namespace vex::hosts
