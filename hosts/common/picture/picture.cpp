// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/picture/picture.h"

namespace vex::hosts {

// Chains a reader, which keeps the screen's pixels and the spans that changed, to a scaler, which
// turns them into the output. The reader must run first in an update, because the scaler works
// from its pixels and spans.
void Picture::configure(ScalingMode mode, int width, int height) {
    scaler_.configure(mode, width, height);
}

void Picture::invalidate() {
    reader_.invalidate();
    scaler_.invalidate();
}

PictureChange Picture::update(const platform::HostPort& machine) {
    reader_.read(machine);
    const auto [first, last] = scaler_.update(reader_.pixels(), reader_.changedRows());
    return {first, last, scaler_.changedArea(), scaler_.changedColumns(), scaler_.redrewAll()};
}

RgbImage toRgb(const std::uint32_t* argb, int width, int height) {
    RgbImage image{width, height,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set(x, y, argb[static_cast<std::size_t>(y) * width + x]);
    return image;
}

RgbImage screenshotImage(const platform::HostPort& machine, bool crt) {
    // A Picture of its own starts with nothing read, so this one update draws the whole screen and
    // leaves the window's change tracking alone.
    Picture picture;
    picture.configure(ScalingMode::Sharp, kScreenshotWidth, kScreenshotHeight);
    picture.setCrt(crt);
    picture.update(machine);
    return toRgb(picture.pixels(), picture.width(), picture.height());
}

}  // namespace vex::hosts
