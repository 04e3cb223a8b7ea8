/*
 * Draws the machine's screen as RGB pixels and fits the picture to a display. Text is drawn cell
 * by cell from the font and other modes are read pixel by pixel, both through the machine's
 * display palette. Scaling first repeats pixels by a whole factor and then smooths only the
 * stretch that is left, which blurs edges less than one linear stretch from the source. Each
 * image's bytes must be sized before they are written, as set does not check its range.
 */
#include "hosts/common/screen_image.h"

#include <algorithm>

namespace vex::hosts {

namespace {

RgbImage renderText(const platform::HostPort& machine) {
    RgbImage image{kTextPixelWidth, kTextPixelHeight, {}};
    image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
    const auto palette = machine.displayPalette();
    const platform::Font& font = machine.textFont();
    const int cellHeight = kTextPixelHeight / platform::Machine::kTextRows;
    // The machine counts rows and columns from 1 and the image from 0, hence the subtractions
    // where the pixel is set.
    for (int row = 1; row <= platform::Machine::kTextRows; ++row) {
        for (int column = 1; column <= platform::Machine::kTextColumns; ++column) {
            int character = machine.textChar(row, column);
            int attribute = machine.textAttribute(row, column);
            // The low four bits choose the foreground and the next three the background: 0x1E is
            // colour 14 on colour 1. The top bit is not used.
            std::uint32_t foreground = palette[attribute & 0x0F];
            std::uint32_t background = palette[(attribute >> 4) & 0x07];
            for (int y = 0; y < cellHeight; ++y) {
                // Fits the glyph to the cell by repeating or skipping rows: with 8 rows in a cell
                // of 16, y 14 and 15 both take row 7. A font of height 0 leaves just the
                // background.
                int glyphRow = font.height > 0 ? y * font.height / cellHeight : 0;
                std::uint8_t bits = font.height > 0 ? font.row(character, glyphRow) : 0;
                for (int x = 0; x < 8; ++x) {
                    // The highest bit is the leftmost pixel.
                    bool lit = (bits & (0x80 >> x)) != 0;
                    image.set((column - 1) * 8 + x, (row - 1) * cellHeight + y,
                              lit ? foreground : background);
                }
            }
        }
    }
    return image;
}

RgbImage renderGraphics(const platform::HostPort& machine) {
    RgbImage image{platform::Machine::kScreenWidth, platform::Machine::kScreenHeight, {}};
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    const auto palette = machine.displayPalette();
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) image.set(x, y, palette[machine.pixelAt(x, y)]);
    }
    return image;
}

// Linear interpolation between pixel centres, one axis at a time.
RgbImage resampleLinear(const RgbImage& source, int width, int height) {
    RgbImage out{width, height, {}};
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    auto axis = [](int outSize, int inSize, int i, int& i0, int& i1, double& t) {
        // Maps the centre of an output pixel into the source: from 4 pixels to 8, i = 3 gives 3.5
        // * 4 / 8 - 0.5 = 1.25, so pixels 1 and 2 are mixed with t = 0.25.
        double position = (i + 0.5) * inSize / outSize - 0.5;
        // Near the borders the position falls outside the source (i = 0 gives -0.25 there);
        // clamped, the edge pixel is used alone.
        position = std::clamp(position, 0.0, static_cast<double>(inSize - 1));
        i0 = static_cast<int>(position);
        i1 = std::min(i0 + 1, inSize - 1);
        t = position - i0;
    };
    for (int y = 0; y < height; ++y) {
        int y0, y1;
        double ty;
        axis(height, source.height, y, y0, y1, ty);
        for (int x = 0; x < width; ++x) {
            int x0, x1;
            double tx;
            axis(width, source.width, x, x0, x1, tx);
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int px, int py) {
                    return source.rgb[(static_cast<std::size_t>(py) * source.width + px) * 3 + c];
                };
                double top = at(x0, y0) * (1 - tx) + at(x1, y0) * tx;
                double bottom = at(x0, y1) * (1 - tx) + at(x1, y1) * tx;
                double value = top * (1 - ty) + bottom * ty;
                // The mix stays within 0 to 255, so adding 0.5 rounds to the nearest value and the
                // cast cannot overflow.
                out.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(value + 0.5);
            }
        }
    }
    return out;
}

}  // namespace

RgbImage renderScreen(const platform::HostPort& machine) {
    if (machine.screenMode() == platform::ScreenMode::Text80) return renderText(machine);
    return renderGraphics(machine);
}

RgbImage scaleForDisplay(const RgbImage& source, int width, int height) {
    // The tighter direction decides: 320x200 for 1280x960 gives min(4, 4) = 4, so 1280x800, and
    // the linear step stretches only the height. A target smaller than the source keeps factor 1
    // and is shrunk by that step. The source must have a width and height above 0.
    int factor = std::max(1, std::min(width / source.width, height / source.height));
    RgbImage sharp{source.width * factor, source.height * factor, {}};
    sharp.rgb.resize(static_cast<std::size_t>(sharp.width) * sharp.height * 3);
    for (int y = 0; y < sharp.height; ++y) {
        const std::uint8_t* row =
            &source.rgb[static_cast<std::size_t>(y / factor) * source.width * 3];
        std::uint8_t* outRow = &sharp.rgb[static_cast<std::size_t>(y) * sharp.width * 3];
        for (int x = 0; x < sharp.width; ++x)
            std::copy_n(row + (x / factor) * 3, 3, outRow + x * 3);
    }
    // An exact fit needs no smoothing and is returned as it is.
    if (sharp.width == width && sharp.height == height) return sharp;
    return resampleLinear(sharp, width, height);
}

}  // namespace vex::hosts
