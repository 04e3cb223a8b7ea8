#include "hosts/common/overlay_text.h"

#include <algorithm>

namespace vex::hosts {

namespace {

constexpr std::uint32_t kBox = 0xC0000000;
constexpr std::uint32_t kInk = 0xFFFFFF55;
constexpr int kMargin = 4;  // font pixels around the text

}  // namespace

OverlayImage renderOverlayText(const platform::Font& font8x8, const std::string& text,
                               int pixelSize) {
    const int size = std::max(1, pixelSize);
    OverlayImage image;
    image.width = (static_cast<int>(text.size()) * 8 + 2 * kMargin) * size;
    image.height = (8 + 2 * kMargin) * size;
    image.argb.assign(static_cast<std::size_t>(image.width) * image.height, kBox);
    if (font8x8.height <= 0) return image;
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (int y = 0; y < 8; ++y) {
            const std::uint8_t bits =
                font8x8.row(static_cast<unsigned char>(text[i]), y * font8x8.height / 8);
            for (int x = 0; x < 8; ++x) {
                if ((bits & (0x80 >> x)) == 0) continue;
                const int left = (kMargin + static_cast<int>(i) * 8 + x) * size;
                const int top = (kMargin + y) * size;
                for (int dy = 0; dy < size; ++dy)
                    std::fill_n(
                        &image.argb[static_cast<std::size_t>(top + dy) * image.width + left], size,
                        kInk);
            }
        }
    }
    return image;
}

}  // namespace vex::hosts
