// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/picture/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hosts/common/picture/crt_filter.h"

namespace vex::hosts {

namespace {

// Scales a source frame into the output, redrawing only output rows that blend changed source
// rows. Setters such as configure and drawInto store their values and clear valid_; the next
// update then calls build, which places the picture, makes a Tap per output column and row, and
// blacks the margins. From there update turns changed source columns into picture columns through
// reach_, scaledAcross scales the source rows needed into a few slots, and blendRows mixes those
// slots down into the output. Both lists of taps index one shared weights_ vector.
constexpr std::uint32_t kBlack = 0xFF000000;

// A buffer of `size` pixels, left as it was when it already had that size.
void ensureSize(std::unique_ptr<std::uint32_t[]>& buffer, std::size_t& had, std::size_t size) {
    if (had == size && buffer) return;
    // Not make_unique_for_overwrite: the browser build's library has none.
    buffer.reset(new std::uint32_t[size]);
    had = size;
}

// Weighted sum of `count` pixels, pixel(k) the k-th, weights in 256ths summing to at most 256.
template <typename Pixel>
inline std::uint32_t weightedSum(const std::uint32_t* weights, int count, Pixel pixel) {
    // Red and blue share one word, each with 8 free bits above it. Weights totalling 256 bring a
    // channel to at most 255 * 256 + 128 = 65408, which still fits its 16 bits; a larger total
    // would spill blue into red. The starting half rounds to nearest: 255 and 0 at 128 each give
    // 32768, which is 128 after the shift.
    std::uint32_t rb = 0x800080, g = 0x008000;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t value = pixel(k);
        rb += (value & 0xFF00FF) * weights[k];
        g += (value & 0x00FF00) * weights[k];
    }
    return kBlack | ((rb >> 8) & 0xFF00FF) | ((g >> 8) & 0x00FF00);
}

// Of `count` pixels `stride` apart.
inline std::uint32_t mix(const std::uint32_t* src, std::size_t stride, const std::uint32_t* weights,
                         int count) {
    return weightedSum(weights, count, [&](int k) { return src[k * stride]; });
}

// Down a column: pixel `at` of each of `count` rows.
inline std::uint32_t mixDown(const std::uint32_t* const* rows, int at, const std::uint32_t* weights,
                             int count) {
    return weightedSum(weights, count, [&](int k) { return rows[k][at]; });
}

}  // namespace

std::optional<ScalingMode> scalingModeFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kScalingModeNames); ++i)
        if (name == kScalingModeNames[i]) return static_cast<ScalingMode>(i);
    return std::nullopt;
}

const char* scalingModeName(ScalingMode mode) {
    // Each name is a literal, so its data ends in a NUL.
    return kScalingModeNames[static_cast<std::size_t>(mode)].data();
}

PixelRect pictureRect(ScalingMode mode, int srcWidth, int srcHeight, int outWidth, int outHeight) {
    auto centred = [&](int width, int height) {
        return PixelRect{(outWidth - width) / 2, (outHeight - height) / 2, width, height};
    };
    // Takes the full width unless the height would then not fit. For 4:3 in 1920x1080 the width is
    // min(1920, 1440) = 1440 and the height 1080, which centred puts it at x 240.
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
                // For 320x200 in 1920x1080, 6 across asks for lround(7.2) = 7 down, 1400 rows, too
                // tall; 5 asks for 6, 1200 rows, too tall; 4 asks for 5, 1000 rows, so the picture
                // is 1280x1000 at (320, 40).
                int down = std::max(1, static_cast<int>(std::lround(across * 1.2)));
                if (down * srcHeight <= outHeight)
                    return centred(across * srcWidth, down * srcHeight);
            }
            return largest(4, 3);
        }
        case ScalingMode::Sharp:
            break;
    }
    return largest(4, 3);
}

void FrameScaler::setCrt(bool on) {
    if (on == crt_) return;
    crt_ = on;
    // The scanlines are part of the row weights that build makes, so switching the look needs new
    // weights as well as a redraw.
    valid_ = false;
}

void FrameScaler::drawInto(std::uint32_t* pixels, int stride) {
    // Repeating the same pointer and stride keeps the weights and forces no redraw, so the pixels
    // in that memory must survive from one update to the next.
    if (pixels == nullptr ? !elsewhere_ : elsewhere_ && pixels == out_ && stride == stride_) return;
    elsewhere_ = pixels != nullptr;
    out_ = pixels;
    stride_ = stride;
    // From here until the next update runs build, pixels() is nullptr, also after going back to an
    // own buffer.
    own_.reset();
    outSize_ = 0;
    valid_ = false;
}

void FrameScaler::configure(ScalingMode mode, int outWidth, int outHeight) {
    if (mode == mode_ && outWidth == outWidth_ && outHeight == outHeight_) return;
    mode_ = mode;
    // width() and height() change at once, while picture() and the weights stay as they were until
    // the next update.
    outWidth_ = std::max(1, outWidth);
    outHeight_ = std::max(1, outHeight);
    valid_ = false;
}

// Maps the positions of one axis onto source pixels, appending to weights_; a Tap holds an index,
// not a pointer, because that vector may move as it grows. The weights of each tap total 256,
// whether it takes one pixel, mixes two or averages by area. Taps come out in source order, on
// which update's early break and the read range in scaledAcross rely.
std::vector<FrameScaler::Tap> FrameScaler::taps(int length, int source, int factor, bool nearest) {
    std::vector<Tap> result;
    result.reserve(static_cast<std::size_t>(std::max(0, length)));
    auto single = [&](int at) {
        result.push_back(Tap{at, 1, static_cast<int>(weights_.size())});
        weights_.push_back(256);
    };
    const int sharp = source * factor;
    for (int i = 0; i < length; ++i) {
        if (nearest || sharp == length) {
            single(static_cast<int>(static_cast<std::int64_t>(i) * source / length));
        } else if (length > sharp) {
            // Linear between the centres of the enlarged pixels.
            double position = (i + 0.5) * sharp / length - 0.5;
            // The outermost centres can fall just outside the enlarged pixels and are held to the
            // edge. With 320 enlarged by 4 to 1280 and shown 1440 wide, position 0 comes to -0.06
            // and becomes 0; position 4 comes to 3.5, halfway between enlarged pixels 3 and 4, so
            // source pixels 0 and 1 get 128 each.
            position = std::clamp(position, 0.0, static_cast<double>(sharp - 1));
            const int i0 = static_cast<int>(position);
            const int i1 = std::min(i0 + 1, sharp - 1);
            const auto weight = static_cast<std::uint32_t>(std::lround((position - i0) * 256));
            const int first = i0 / factor, second = i1 / factor;
            // Two enlarged pixels from the same source pixel have one colour, so the inside of
            // each stays flat and only its borders are blended.
            if (first == second || weight == 0) {
                single(first);
            } else if (weight >= 256) {
                single(second);
            } else {
                result.push_back(Tap{first, 2, static_cast<int>(weights_.size())});
                weights_.push_back(256 - weight);
                weights_.push_back(weight);
            }
        } else {
            // Smaller than the source (factor 1): the share of each source pixel covered.
            const double scale = static_cast<double>(source) / length;
            // From 640 to 400 the scale is 1.6, so output pixel 1 covers 1.6 to 3.2: 0.4 of source
            // pixel 1, all of 2 and 0.2 of 3, for weights of 64, 160 and 32.
            const double from = i * scale, to = from + scale;
            const int first = static_cast<int>(from);
            const int end = std::min(source, static_cast<int>(std::ceil(to)));
            std::vector<std::uint32_t> weights;
            int sum = 0;
            std::size_t largest = 0;
            for (int j = first; j < end; ++j) {
                const double covered = std::min(to, j + 1.0) - std::max(from, double(j));
                weights.push_back(static_cast<std::uint32_t>(std::lround(covered / scale * 256)));
                sum += static_cast<int>(weights.back());
                if (weights.back() > weights[largest]) largest = weights.size() - 1;
            }
            // Rounded shares may miss 256, and the largest takes the difference: three equal
            // shares round to 85 each, and the first becomes 86.
            weights[largest] += 256 - sum;
            // A sliver at either end can round to weight 0 and is dropped, so its pixel is never
            // read. Both loops stop because weights totalling 256 cannot all be 0.
            std::size_t begin = 0, stop = weights.size();
            while (weights[begin] == 0) ++begin;
            while (weights[stop - 1] == 0) --stop;
            result.push_back(Tap{first + static_cast<int>(begin), static_cast<int>(stop - begin),
                                 static_cast<int>(weights_.size())});
            weights_.insert(weights_.end(), weights.begin() + begin, weights.begin() + stop);
        }
    }
    return result;
}

// The order matters: the rectangle before the taps, the taps before the slots that are sized from
// them, and the output's place before blackenMargins writes to it.
void FrameScaler::build(int srcWidth, int srcHeight) {
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    picture_ = pictureRect(mode_, srcWidth, srcHeight, outWidth_, outHeight_);
    // One whole-number factor for both axes, as the monitor's sharp look wants.
    const int factor =
        std::max(1, std::min(picture_.width / srcWidth, picture_.height / srcHeight));
    // Integer mode stays nearest only while whole factors fit; below 1x it scales smoothly.
    const bool nearest = mode_ == ScalingMode::Integer && picture_.width >= srcWidth &&
                         picture_.height >= srcHeight && picture_.width % srcWidth == 0 &&
                         picture_.height % srcHeight == 0;
    weights_.clear();
    columns_ = taps(picture_.width, srcWidth, factor, nearest);
    // Starts with first past last, so that min and max can grow it from nothing. With 320 columns
    // shown 1440 wide, output column 4 blends source columns 0 and 1 and so belongs to the reach
    // of both, [0, 5) and [4, 10).
    reach_.assign(static_cast<std::size_t>(srcWidth), ColumnSpan{picture_.width, 0});
    for (int i = 0; i < picture_.width; ++i)
        for (int k = columns_[i].first; k < columns_[i].first + columns_[i].count; ++k) {
            reach_[k].first = std::min(reach_[k].first, i);
            reach_[k].last = std::max(reach_[k].last, i + 1);
        }
    rows_ = taps(picture_.height, srcHeight, factor, nearest);
    if (crt_) {
        // Each output row's weights then add up to its scanline's light instead of 256.
        const std::vector<std::uint32_t> light = crtScanlines(picture_.height, srcHeight);
        for (int i = 0; i < picture_.height; ++i) {
            std::uint32_t* weights = &weights_[rows_[i].weight];
            std::uint32_t left = light[i];
            // The last weight takes what the others leave, so rounding loses no light: at light
            // 201, weights of 128 and 128 become 101 and 100. A lone weight skips the loop and
            // becomes the light itself.
            for (int k = 0; k + 1 < rows_[i].count; ++k) {
                weights[k] = (weights[k] * light[i] + 128) >> 8;
                left -= std::min(left, weights[k]);
            }
            weights[rows_[i].count - 1] = left;
        }
    }
    // The source rows of a tap are consecutive, so with as many slots as the largest tap has rows,
    // no two of them share one.
    slots_ = 1;
    for (const Tap& tap : rows_) slots_ = std::max(slots_, tap.count);
    across_.resize(static_cast<std::size_t>(slots_) * picture_.width);
    held_.assign(static_cast<std::size_t>(slots_), Held{});
    tapRows_.resize(static_cast<std::size_t>(slots_));
    if (!elsewhere_) {
        ensureSize(own_, outSize_, static_cast<std::size_t>(outWidth_) * outHeight_);
        out_ = own_.get();
        stride_ = outWidth_;
    }
    blackenMargins();
    valid_ = true;
}

// Leaves the picture's own pixels for update to draw. Only build calls this, so partial updates
// rely on the margins staying black in the output's memory.
void FrameScaler::blackenMargins() {
    // The columns and rows of the output that the picture, perhaps cropped, covers.
    const int left = std::clamp(picture_.x, 0, outWidth_);
    const int right = std::clamp(picture_.x + picture_.width, left, outWidth_);
    const int top = std::clamp(picture_.y, 0, outHeight_);
    const int bottom = std::clamp(picture_.y + picture_.height, top, outHeight_);
    for (int y = 0; y < outHeight_; ++y) {
        std::uint32_t* row = out_ + static_cast<std::size_t>(y) * stride_;
        if (y < top || y >= bottom) {
            std::fill(row, row + outWidth_, kBlack);
            continue;
        }
        std::fill(row, row + left, kBlack);
        std::fill(row + right, row + outWidth_, kBlack);
    }
}

void FrameScaler::scaleRow(const std::uint32_t* src, std::uint32_t* dst, int from, int to) const {
    for (int i = from; i < to; ++i) {
        const Tap& tap = columns_[i];
        dst[i] = tap.count == 1 ? src[tap.first]
                                : mix(src + tap.first, 1, &weights_[tap.weight], tap.count);
    }
    // The mask changes the scaled pixels in place and must be applied once per scaling; a row that
    // scaledAcross copies from its neighbour already carries it.
    if (crt_) crtMask(dst, from, to);
}

ColumnSpan FrameScaler::columnsShowing(ColumnSpan source) const {
    ColumnSpan columns{picture_.width, 0};
    for (int x = std::max(0, source.first); x < std::min(source.last, srcWidth_); ++x) {
        columns.first = std::min(columns.first, reach_[x].first);
        columns.last = std::max(columns.last, reach_[x].last);
    }
    return columns;
}

// The pointer returned is to picture column 0 of the slot and holds good until another row that
// falls in the same slot is asked for. The span must not be empty, as its last column is looked
// up.
const std::uint32_t* FrameScaler::scaledAcross(const ScreenPixels& source, int row,
                                               ColumnSpan span) {
    const std::size_t width = static_cast<std::size_t>(picture_.width);
    const int slot = row % slots_;
    Held& held = held_[slot];
    std::uint32_t* out = &across_[slot * width];
    if (held.row == row && held.span.first <= span.first && span.last <= held.span.last) return out;
    const std::uint32_t* src = &source.argb[static_cast<std::size_t>(row) * srcWidth_];
    // A row like the one above (blank lines, the black around the game) scales to the row
    // above.
    const int readFirst = columns_[span.first].first;
    const int readLast = columns_[span.last - 1].first + columns_[span.last - 1].count;
    const Held& above = held_[(row + slots_ - 1) % slots_];
    // Row 0 must be ruled out first: an unused slot also has row -1, and the comparison would read
    // before the start of the frame.
    if (row > 0 && above.row == row - 1 && above.span.first <= span.first &&
        span.last <= above.span.last &&
        std::equal(src + readFirst, src + readLast, src + readFirst - srcWidth_)) {
        const std::uint32_t* from =
            &across_[static_cast<std::size_t>(&above - held_.data()) * width];
        // With a single slot the row above lies in this very slot, so its pixels are already in
        // place.
        if (from != out)
            std::memcpy(out + span.first, from + span.first,
                        static_cast<std::size_t>(span.last - span.first) * 4);
    } else {
        scaleRow(src, out, span.first, span.last);
    }
    held = {row, span};
    return out;
}

void FrameScaler::blendRows(const Tap& tap, const std::uint32_t* const* across, int skip, int count,
                            std::uint32_t* dst) const {
    const std::uint32_t* weights = &weights_[tap.weight];
    const std::uint32_t* top = across[0] + skip;
    // Rows alike under weights that add up to a whole blend to the first of them: most of a
    // screen's black, and a blank screen all over.
    bool alike = true;
    // The sum is complete only when all rows compared alike, the one case that uses it. At 256 the
    // copy equals the blend, since (p * 256 + 128) >> 8 is p. Under a scanline's light of 200,
    // even equal rows must go through the blend to be dimmed.
    std::uint32_t sum = weights[0];
    for (int k = 1; k < tap.count && alike; ++k) {
        sum += weights[k];
        alike = std::equal(top, top + count, across[k] + skip);
    }
    if (alike && sum == 256) {
        std::memcpy(dst, top, static_cast<std::size_t>(count) * 4);
        return;
    }
    // One and two weights are nearly every row: loops the compiler can unroll.
    if (tap.count == 1) {
        // A lone weight gets here only when a scanline has dimmed it; at 256 the row was copied
        // above.
        for (int x = 0; x < count; ++x) dst[x] = mixDown(across, skip + x, weights, 1);
    } else if (tap.count == 2) {
        for (int x = 0; x < count; ++x) dst[x] = mixDown(across, skip + x, weights, 2);
    } else {
        for (int x = 0; x < count; ++x) dst[x] = mixDown(across, skip + x, weights, tap.count);
    }
}

std::pair<int, int> FrameScaler::update(const ScreenPixels& source,
                                        const std::vector<ColumnSpan>& changedRows) {
    bool full = false;
    if (!valid_ || source.width != srcWidth_ || source.height != srcHeight_) {
        build(source.width, source.height);
        full = true;
    }
    changedArea_ = {};
    redrewAll_ = full;
    outChanged_.assign(static_cast<std::size_t>(outHeight_), ColumnSpan{});
    wideChanged_.assign(static_cast<std::size_t>(srcHeight_), ColumnSpan{});
    int firstChanged = srcHeight_, lastChanged = -1;  // source rows
    for (int y = 0; y < srcHeight_; ++y) {
        ColumnSpan span = full ? ColumnSpan{0, picture_.width} : ColumnSpan{};
        if (!full && y < static_cast<int>(changedRows.size()) && !changedRows[y].empty())
            span = columnsShowing(changedRows[y]);
        if (span.empty()) continue;
        wideChanged_[y] = span;
        firstChanged = std::min(firstChanged, y);
        lastChanged = y;
    }
    if (lastChanged < 0) return {0, 0};
    std::fill(held_.begin(), held_.end(), Held{});  // scaled from the last source

    // The picture's columns on the output, and where the output starts in them.
    const int skip = std::max(0, -picture_.x);
    const int shown = std::min(picture_.width - skip, outWidth_ - std::max(0, picture_.x));
    int first = outHeight_, last = 0, left = outWidth_, right = 0;
    for (int i = 0; i < picture_.height; ++i) {
        const Tap& tap = rows_[i];
        // The rows' taps go down the source in order.
        if (tap.first > lastChanged) break;
        if (tap.first + tap.count <= firstChanged) continue;
        ColumnSpan span{picture_.width, 0};
        for (int k = tap.first; k < tap.first + tap.count; ++k) {
            const ColumnSpan row = wideChanged_[k];
            if (row.empty()) continue;
            span.first = std::min(span.first, row.first);
            span.last = std::max(span.last, row.last);
        }
        span.first = std::max(span.first, skip);
        span.last = std::min(span.last, skip + shown);
        const int y = picture_.y + i;
        if (span.empty() || y < 0 || y >= outHeight_) continue;
        const int x = picture_.x + span.first;  // where span.first lands on the output
        // Unchanged rows of the tap are scaled too, because the blend needs each of them over the
        // whole span. Going down the source in order lets scaledAcross copy from the row above or
        // find a row the previous output row left in its slot.
        for (int k = 0; k < tap.count; ++k) tapRows_[k] = scaledAcross(source, tap.first + k, span);
        blendRows(tap, tapRows_.data(), span.first, span.last - span.first,
                  out_ + static_cast<std::size_t>(y) * stride_ + x);
        outChanged_[y] = {x, picture_.x + span.last};
        first = std::min(first, y);
        last = std::max(last, y + 1);
        left = std::min(left, x);
        right = std::max(right, picture_.x + span.last);
    }
    if (full) {
        // The build blacked the margins as well, so the whole output is reported and not just the
        // picture.
        changedArea_ = {0, 0, outWidth_, outHeight_};
        std::fill(outChanged_.begin(), outChanged_.end(), ColumnSpan{0, outWidth_});
        return {0, outHeight_};
    }
    if (first >= last) return {0, 0};
    changedArea_ = {left, first, right - left, last - first};
    return {first, last};
}

}  // namespace vex::hosts
