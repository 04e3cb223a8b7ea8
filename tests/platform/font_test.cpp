// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "support/scratch_dir.h"

namespace vex::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Glyph c has every row equal to c, so the order of the glyphs shows.
Bytes glyphs(int count, int height) {
    Bytes out;
    // The cast wraps at 256, so in a font of 512 glyphs number 256 is filled with 0 again and the
    // second half repeats the first.
    for (int c = 0; c < count; ++c)
        for (int y = 0; y < height; ++y) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

Bytes psf1(int height, bool glyphs512, bool unicodeTable) {
    // Two magic bytes, the mode and the glyph height. Bit 0 of the mode stands for 512 glyphs, bit
    // 1 for a Unicode table after them.
    Bytes out = {0x36, 0x04,
                 static_cast<std::uint8_t>((glyphs512 ? 1 : 0) | (unicodeTable ? 2 : 0)),
                 static_cast<std::uint8_t>(height)};
    Bytes body = glyphs(glyphs512 ? 512 : 256, height);
    out.insert(out.end(), body.begin(), body.end());
    // Each entry is U+0041, low byte first, and the 0xFFFF that ends it. With all glyphs mapped to
    // the same character, the row checks in the parsing test show that glyphs are taken by
    // position and not through the table.
    if (unicodeTable)
        for (int c = 0; c < (glyphs512 ? 512 : 256); ++c)
            out.insert(out.end(), {0x41, 0x00, 0xFF, 0xFF});
    return out;
}

void le32(Bytes& b, std::uint32_t v) {
    // Low byte first, as PSF2 keeps its header fields: 32 is written as 20 00 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes psf2(int count, int height, int width, std::uint32_t headerSize = 32) {
    Bytes out = {0x72, 0xB5, 0x4A, 0x86};
    le32(out, 0);
    le32(out, headerSize);
    le32(out, 0);  // flags
    le32(out, static_cast<std::uint32_t>(count));
    // Bytes per glyph, with each row rounded up to whole bytes: 9 pixels need 2 bytes, so 16 rows
    // take 32.
    le32(out, static_cast<std::uint32_t>(height * ((width + 7) / 8)));
    le32(out, static_cast<std::uint32_t>(height));
    le32(out, static_cast<std::uint32_t>(width));
    // The fields so far take 32 bytes, and this fills up a longer header. With a size of 40 and 16
    // rows, a parser that assumed 32 would start 8 bytes early and find 64 instead of 65 in the
    // first row of 'A'.
    out.resize(headerSize, 0xEE);
    Bytes body = glyphs(count, height * ((width + 7) / 8));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes gzip(const Bytes& data) {
    z_stream s{};
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single deflate call with Z_FINISH complete the stream; the
    // buffer is then cut to the bytes written.
    Bytes out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

TEST(PsfFontTest, ParsesTheFormatsItSupports) {
    struct Case {
        const char* name;
        Bytes file;
        int height;
    } cases[] = {
        {"psf1 8x16", psf1(16, false, false), 16},
        {"psf1 512 glyphs with unicode table", psf1(8, true, true), 8},
        {"psf2 8x8", psf2(256, 8, 8), 8},
        {"psf2 with a longer header", psf2(300, 16, 8, 40), 16},
        {"gzip psf1", gzip(psf1(8, false, true)), 8},
        {"gzip psf2", gzip(psf2(512, 16, 8)), 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto font = platform::parsePsfFont(c.file, error);
        ASSERT_TRUE(font.has_value()) << error;
        EXPECT_EQ(font->height, c.height);
        // One byte per row and 256 glyphs are kept, even where the file has 300 or 512.
        ASSERT_EQ(font->glyphs.size(), 256u * c.height);
        EXPECT_EQ(font->row('A', 0), 'A');
        // The last byte of the last glyph shows a wrong start or stride that the top row of 'A'
        // could miss.
        EXPECT_EQ(font->row(255, c.height - 1), 255);
    }
}

TEST(PsfFontTest, RejectsWhatItCannotUse) {
    Bytes truncated = psf2(256, 16, 8);
    // One byte short of the last glyph's last row.
    truncated.resize(truncated.size() - 1);
    Bytes badGzip = gzip(psf1(8, false, false));
    // The gzip header survives the cut, but the packed data stops before its end.
    badGzip.resize(badGzip.size() / 2);
    // A PSF header and then 17 MiB of zero bytes: a few KiB packed.
    Bytes bomb = psf1(16, false, false);
    bomb.resize(17u << 20, 0);
    struct Case {
        const char* name;
        Bytes file;
        const char* errorContains;
    } cases[] = {
        {"empty", {}, "not a PSF"},
        {"text file", {'h', 'e', 'l', 'l', 'o'}, "not a PSF"},
        {"9 pixels wide", psf2(256, 16, 9), "wide"},
        {"too few glyphs", psf2(128, 8, 8), "256"},
        {"truncated", truncated, "truncated"},
        {"psf1 header only", {0x36, 0x04, 0x00, 0x10}, "truncated"},
        {"broken gzip", badGzip, "damaged gzip"},
        {"gzip bomb", gzip(bomb), "too large"},
        {"zero height", psf1(0, false, false), "height"},
    };
    // The order of the checks shows in the messages. A font of height zero is a bare header of
    // four bytes, yet the height must be named, while the same header with height 16 promises 4096
    // bytes of glyphs and counts as truncated.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(platform::parsePsfFont(c.file, error).has_value());
        EXPECT_NE(error.find(c.errorContains), std::string::npos) << error;
    }
}

TEST(ConsoleFontsTest, SystemFontsAreCodePage437) {
    std::string error;
    auto fonts = platform::loadConsoleFonts("", error);
    // Needs usable fonts installed on the system that runs the test.
    ASSERT_TRUE(fonts.has_value()) << error;
    EXPECT_EQ(fonts->text8x16.height, 16);
    EXPECT_EQ(fonts->graphics8x8.height, 8);
    // The double-line horizontal box edge and the full block where 437 has them.
    int doubleRows = 0;
    // Counts the rows that are solid across all eight pixels; a double line has two of them.
    for (int y = 0; y < 16; ++y) doubleRows += fonts->text8x16.row(205, y) == 0xFF;
    EXPECT_EQ(doubleRows, 2);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(fonts->text8x16.row(219, y), 0xFF);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(fonts->graphics8x8.row(' ', y), 0);
}

// A font in the given directory comes first; one that cannot be used is passed over for the
// system's with one line that names it.
TEST(ConsoleFontsTest, TheGivenDirectoryComesFirstAndAFontItCannotUseIsReported) {
    // A made-up 8x8 font that passes the ASCII check: distinct letters, blank space.
    Bytes font = psf1(8, false, false);
    // Glyphs start after the 4 header bytes and take 8 bytes each, so the space begins at 4 + 32 *
    // 8 = 260. Unchanged, its rows would hold 0x20 and not be blank.
    for (int y = 0; y < 8; ++y) font[4 + ' ' * 8 + y] = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        std::uintmax_t sizeOnDisk;  // grown with a hole after the bytes when larger
        bool used;
        const char* warning;
    } cases[] = {
        {"a good font", font, 0, true, nullptr},
        {"not a font", Bytes(3000, 0x20), 0, false, "not a PSF font"},
        {"an 8x16 font", psf1(16, false, false), 0, false, "not an 8x8 font"},
        // Read whole, this would be a usable font with 17 MiB of padding.
        {"far too large", font, 17u << 20, false, "larger than any font"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vex::test::ScratchDir scratch;
        const auto path = scratch.path() / "cp850-8x8.psf";
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before it is resized or read.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        // The added part reads as zeros and the good font stays in front, which leaves the size as
        // the one reason to refuse it.
        if (c.sizeOnDisk > 0) std::filesystem::resize_file(path, c.sizeOnDisk);
        std::string error;
        testing::internal::CaptureStderr();
        auto fonts = platform::loadConsoleFonts(scratch.path().string(), error);
        // Ends the capture before the assertions, so that one that leaves the test early does not
        // leave stderr redirected.
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(fonts.has_value()) << error;
        // The made-up font has 0x41 in each row of its 'A', which tells it from the system's font.
        EXPECT_EQ(fonts->graphics8x8.row('A', 3) == 'A', c.used);
        if (c.warning == nullptr) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_TRUE(said.starts_with("vexaron: font " + path.string() + " not used: ")) << said;
            EXPECT_NE(said.find(c.warning), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

TEST(ConsoleFontsTest, MissingFontsNameThePackage) {
    const vex::test::ScratchDir scratch;
    const auto& dir = scratch.path();
    // An 8x16 font in the wrong order (no box drawing at 205) is not taken for 437.
    Bytes latin = psf1(16, false, false);
    std::ofstream(dir / "default8x16.psf", std::ios::binary)
        .write(reinterpret_cast<const char*>(latin.data()),
               static_cast<std::streamsize>(latin.size()));
    std::string error;
    EXPECT_FALSE(platform::loadConsoleFontsFrom({dir.string(), "/nonexistent/vex"}, error));
    EXPECT_NE(error.find("console-data"), std::string::npos) << error;
    // Neither size can be had here: the 8x16 font is refused and there is no 8x8 one, so the
    // message names both.
    EXPECT_NE(error.find("8x16 and 8x8"), std::string::npos) << error;
}

}  // namespace
}  // namespace vex::test
