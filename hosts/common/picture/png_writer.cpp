// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/picture/png_writer.h"

#include "hosts/common/files/host_files.h"
#include "hosts/common/picture/png_deflate.h"

namespace vex::hosts {

namespace {

// Builds a PNG in memory, numbers high byte first, and passes it to the file writer as one block.
// Both public encoders go through encode, which lays down the signature and then IHDR, pHYs, IDAT
// and IEND, while putChunk frames each chunk with its length and checksum. The pixel buffer must
// hold at least width * height * bytesPerPixel bytes, as the rows are cut from it by position.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char type[4],
              const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The length counts the data alone, but the checksum also covers the type, so the start is
    // marked between the two.
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, pngCrc32(out.data() + start, out.size() - start));
}

}  // namespace

namespace {

// colourType 2 is RGB, 6 is RGBA.
std::vector<std::uint8_t> encode(int width, int height, int colourType, int bytesPerPixel,
                                 const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // 8 bits, the colour type, deflate, no filter, no interlace
    header.insert(header.end(), {8, static_cast<std::uint8_t>(colourType), 0, 0, 0});
    putChunk(out, "IHDR", header);

    std::vector<std::uint8_t> physical;
    // 96 / 0.0254 is 3779.5 pixels a metre, rounded up; it goes out as the bytes 00 00 0E C4.
    put32(physical, 3780);  // 96 dpi, same both ways
    put32(physical, 3780);
    physical.push_back(1);  // per metre
    putChunk(out, "pHYs", physical);

    const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
    std::vector<std::uint8_t> raw;
    // Each row grows by its filter byte: 1280 RGB pixels take 3840 + 1 bytes.
    raw.reserve((stride + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), pixels.begin() + y * stride, pixels.begin() + (y + 1) * stride);
    }
    putChunk(out, "IDAT", zlibStream(raw));
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const RgbImage& image) {
    return encode(image.width, image.height, 2, 3, image.rgb);
}

std::vector<std::uint8_t> encodePngRgba(int width, int height,
                                        const std::vector<std::uint8_t>& rgba) {
    return encode(width, height, 6, 4, rgba);
}

bool writePng(const std::string& path, const RgbImage& image, std::string& error) {
    const std::vector<std::uint8_t> png = encodePng(image);
    std::string problem;
    // The name is the game's own choice: never a link planted in its place.
    if (writeOutputFile(path, {reinterpret_cast<const char*>(png.data()), png.size()},
                        OutputNamedBy::Script, problem))
        return true;
    // Set on failure alone; after a success `error` still holds whatever the caller had in it.
    error = path + ": cannot write the screenshot: " + problem;
    return false;
}

}  // namespace vex::hosts
