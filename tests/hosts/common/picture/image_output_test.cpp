// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <zlib.h>

#include "hosts/common/picture/cp437.h"
#include "hosts/common/picture/png_writer.h"

namespace vex::hosts {
namespace {

// Checks the PNG writer by taking its output apart again, and the CP437 to UTF-8 mapping against a
// table of samples. PNG stores its numbers big-endian, so the helper here serves both the chunk
// splitter, for lengths and CRCs, and the test, for header fields. The PNG test goes from
// signature to chunk order to the inflated pixel rows, and its asserts stop it before a later step
// would index chunks that are not there.
std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) |
           bytes[at + 3];
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits a PNG into chunks, checking each CRC.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& png) {
    std::vector<Chunk> chunks;
    // The eight signature bytes come before the first chunk.
    std::size_t at = 8;
    // Twelve bytes are the smallest chunk: length, type and CRC of four bytes each around empty
    // data, as in IEND.
    while (at + 12 <= png.size()) {
        std::uint32_t length = read32(png, at);
        Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                    std::vector<std::uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)};
        // The CRC covers the type and the data but not the length field, hence the four extra
        // bytes.
        uLong crc = crc32(0L, png.data() + at + 4, length + 4);
        EXPECT_EQ(read32(png, at + 8 + length), crc) << chunk.type;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return chunks;
}

TEST(PngWriter, DecodesToTheSamePixels) {
    RgbImage image{3, 2, std::vector<std::uint8_t>(18)};
    // Runs from 1 to 17 * 13 + 1 = 222 without wrapping, so all 18 bytes differ and a swapped
    // channel, pixel or row would show.
    for (std::size_t i = 0; i < image.rgb.size(); ++i)
        image.rgb[i] = static_cast<std::uint8_t>(i * 13 + 1);
    std::vector<std::uint8_t> png = encodePng(image);

    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(png.size(), 8u);
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    auto chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(read32(chunks[0].data, 0), 3u);
    EXPECT_EQ(read32(chunks[0].data, 4), 2u);
    EXPECT_EQ(chunks[0].data[8], 8);  // bit depth
    EXPECT_EQ(chunks[0].data[9], 2);  // RGB
    EXPECT_EQ(chunks[1].type, "pHYs");
    EXPECT_EQ(read32(chunks[1].data, 0), read32(chunks[1].data, 4));  // square pixels
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");

    // More than the 2 * (1 + 9) = 20 bytes expected; uncompress takes the room from rawSize and
    // puts the real size back there.
    std::vector<std::uint8_t> raw(100);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, chunks[2].data.data(), chunks[2].data.size()), Z_OK);
    raw.resize(rawSize);
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < 2; ++y) {
        // Each row starts with its filter type, and 0 means the bytes follow unfiltered.
        expected.push_back(0);
        expected.insert(expected.end(), image.rgb.begin() + y * 9, image.rgb.begin() + y * 9 + 9);
    }
    EXPECT_EQ(raw, expected);
}

TEST(Cp437, GlyphsBecomeUtf8) {
    struct Case {
        int character;
        const char* utf8;
    };
    const Case cases[] = {
        {201, "\xE2\x95\x94"},  // double box corner
        {205, "\xE2\x95\x90"},  // double horizontal
        {186, "\xE2\x95\x91"},  // double vertical
        {219, "\xE2\x96\x88"},  // full block
        {65, "A"},
        {0, " "},
        {1, "\xE2\x98\xBA"},    // smiling face
        {127, "\xE2\x8C\x82"},  // house
        {130, "\xC3\xA9"},      // e acute
        {255, "\xC2\xA0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp437ToUtf8(static_cast<std::uint8_t>(c.character)), c.utf8) << c.character;
}

}  // namespace
}  // namespace vex::hosts
