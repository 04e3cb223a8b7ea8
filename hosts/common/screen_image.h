#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace vex::hosts {

// An 8-bit RGB image, rows top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3

    void set(int x, int y, std::uint32_t colour) {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        rgb[i] = static_cast<std::uint8_t>(colour >> 16);
        rgb[i + 1] = static_cast<std::uint8_t>(colour >> 8);
        rgb[i + 2] = static_cast<std::uint8_t>(colour);
    }
};

constexpr int kTextPixelWidth = 640;
constexpr int kTextPixelHeight = 400;
constexpr int kDisplayWidth = 1280;
constexpr int kDisplayHeight = 960;

// The screen in its own pixels: 320x200 in the graphics modes, 640x400 for the text screen.
RgbImage renderScreen(const platform::HostPort& machine);

// What a 4:3 monitor shows: the largest whole-number nearest-neighbour enlargement that fits,
// then a smooth (linear) scale to width x height.
RgbImage scaleForDisplay(const RgbImage& source, int width, int height);

}  // namespace vex::hosts
