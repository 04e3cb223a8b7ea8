// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/font.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "report/report.h"

#include "platform/gunzip.h"

namespace vex::platform {
namespace {

// Far above any console font, compressed or not: refuse runaway data rather than eat memory.
constexpr std::size_t kMaxFontBytes = 16u << 20;

// Reads four bytes with the least significant first, so the bytes 20 01 00 00 (hex) give 0x120, or
// 288. It does no range check: the caller must know that at + 3 lies inside `b`.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is cast before its shift because a byte promotes to int, and 0x80 or more moved
    // up 24 bits does not fit there.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Both PSF versions end here. Only the first 256 glyphs are copied, so a 512-glyph font 16 rows
// high gives 4096 bytes and the rest is ignored. A font that comes back therefore holds exactly
// the 256 * height bytes that Font::row indexes.
std::optional<Font> takeGlyphs(const std::vector<std::uint8_t>& data, std::size_t offset,
                               std::uint32_t count, std::uint32_t height, std::string& error) {
    // The upper limit also bounds the size computed below, at most 256 * 32 = 8192 bytes.
    if (height == 0 || height > 32) {
        error = "unsupported glyph height " + std::to_string(height);
        return std::nullopt;
    }
    if (count < 256) {
        error = "font has only " + std::to_string(count) + " glyphs, 256 needed";
        return std::nullopt;
    }
    std::size_t size = 256u * height;
    // The offset is compared first because the subtraction is unsigned: an offset past the end
    // would wrap to a huge remainder and pass. A 4100-byte file with offset 4 and height 16 has
    // exactly the 4096 bytes needed.
    if (offset > data.size() || data.size() - offset < size) {
        error = "font data is truncated";
        return std::nullopt;
    }
    Font font;
    font.height = static_cast<int>(height);
    font.glyphs.assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
                       data.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return font;
}

// Plain stdio: a font is all the browser build reads, and iostreams would double its size.
std::optional<Font> readFontFile(const std::filesystem::path& path, std::string& error) {
    // The deleter closes the file on every return below, and is not called when fopen gave null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
    if (!in) {
        error = "cannot open " + path.string();
        return std::nullopt;
    }
    // The size up front spares reading a huge file; the count while reading holds even if the
    // file grows meanwhile.
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    std::size_t got = 0;
    // The limit is tested before each read, so a file already too large is not read at all, and
    // one that grows can pass the limit by at most one chunk.
    while (!ec && size <= kMaxFontBytes &&
           (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        size = std::max<std::uintmax_t>(size, bytes.size());
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    if (!ec && std::ferror(in.get())) ec = std::make_error_code(std::errc::io_error);
    if (ec || size > kMaxFontBytes) {
        error = ec ? "cannot read " + path.string() : "larger than any font";
        return std::nullopt;
    }
    // The bytes may still be gzip data here, so the limit above was on the packed size; gunzip has
    // its own for the unpacked one.
    return parsePsfFont(bytes, error);
}

// A row is one byte, so 0xFF counts rows with all eight pixels lit and 0 counts empty ones.
int rowsEqual(const Font& font, int character, std::uint8_t value) {
    int n = 0;
    for (int y = 0; y < font.height; ++y) n += font.row(character, y) == value;
    return n;
}

bool glyphBlank(const Font& font, int character) {
    return rowsEqual(font, character, 0) == font.height;
}

// The 8x16 font draws the front-end screens' boxes: the double-line box corners and edges
// must sit where code page 437 has them, and 219 must be the full block.
bool looksCp437Box(const Font& font) {
    // 205 is the double horizontal line, hence at least two full-width rows; 201 and 187 are the
    // upper double corners.
    return font.height == 16 && rowsEqual(font, 205, 0xFF) >= 2 &&
           rowsEqual(font, 219, 0xFF) == font.height && !glyphBlank(font, 201) &&
           !glyphBlank(font, 187) && !glyphBlank(font, 'A');
}

// The 8x8 font only prints ASCII: a blank space and distinct letters and digits.
bool looksAscii(const Font& font) {
    if (font.height != 8 || !glyphBlank(font, ' ')) return false;
    // The range from '0' to 'z' also holds punctuation, which isalnum skips.
    for (int c = '0'; c <= 'z'; ++c) {
        if (!std::isalnum(c)) continue;
        if (glyphBlank(font, c)) return false;
    }
    // Comparing A with B turns away a font that draws one placeholder for every letter. With 8
    // rows a glyph, A starts at byte 65 * 8 = 520 and B at 528.
    return font.glyphs != std::vector<std::uint8_t>() &&
           !std::equal(font.glyphs.begin() + 'A' * 8, font.glyphs.begin() + 'A' * 8 + 8,
                       font.glyphs.begin() + 'B' * 8);
}

// `names` are file names without suffix, the preferred first; `fits` judges the glyphs themselves,
// so a well-named file with other contents is passed over.
struct FontWanted {
    std::vector<std::string> names;
    bool (*fits)(const Font&);
    const char* what;  // for the warning when a font is not that
};

// The first font of the wanted names that fits, directory by directory. A font the user put
// in `userDir` and that cannot be used is worth a line: it was meant to be used.
std::optional<Font> findFont(const std::vector<std::filesystem::path>& dirs,
                             const std::filesystem::path& userDir, const FontWanted& wanted) {
    // The directory is the outer loop, so a less preferred name in an earlier directory wins over
    // the best name in a later one.
    for (const auto& dir : dirs) {
        for (const auto& name : wanted.names) {
            for (const char* suffix : {".psf.gz", ".psf", ".psfu.gz", ".psfu", ""}) {
                std::filesystem::path path = dir / (name + suffix);
                std::error_code ec;
                // With the error code, a missing directory or file is skipped instead of throwing.
                if (!std::filesystem::is_regular_file(path, ec)) continue;
                std::string error;
                auto font = readFontFile(path, error);
                if (font && wanted.fits(*font)) return font;
                // The file parsed but has the wrong glyphs, so `error` is still empty and gets its
                // reason here.
                if (font) error = std::string("not ") + wanted.what;
                if (!userDir.empty() && dir == userDir)
                    reportProblem("font " + path.string() + " not used: " + error);
            }
        }
    }
    return std::nullopt;
}

// The two fonts are searched for separately and may come from different directories, but one
// missing fails the whole load. Both searches run before the check, so the message can name both:
// "(8x16 and 8x8)".
std::optional<FontPair> loadFonts(const std::vector<std::string>& directories,
                                  const std::string& userDirectory, std::string& error) {
    const std::vector<std::filesystem::path> dirs(directories.begin(), directories.end());
    const std::filesystem::path userDir(userDirectory);
    auto text =
        findFont(dirs, userDir,
                 {{"default8x16", "cp437-8x16", "cp437", "alt-8x16", "cp850-8x16", "cp865-8x16"},
                  looksCp437Box,
                  "an 8x16 font with the code page 437 box characters"});
    auto graphics = findFont(dirs, userDir,
                             {{"cp850-8x8", "default8x8", "cp437-8x8", "cp865-8x8", "cp857-8x8",
                               "alt-8x8", "iso01a-8x8"},
                              looksAscii,
                              "an 8x8 font with the ASCII letters and digits"});
    if (!text || !graphics) {
        error = std::string("no code page 437 console font (") + (!text ? "8x16" : "") +
                (!text && !graphics ? " and " : "") + (!graphics ? "8x8" : "") +
                ") found in the console font directories; install the Debian package "
                "console-data";
        return std::nullopt;
    }
    return FontPair{std::move(*text), std::move(*graphics)};
}

}  // namespace

std::optional<Font> parsePsfFont(const std::vector<std::uint8_t>& fileBytes, std::string& error) {
    // Declared outside the branch because `data` may point to it until the end; plain data is
    // parsed in place, without a copy.
    std::vector<std::uint8_t> inflated;
    const std::vector<std::uint8_t>* data = &fileBytes;
    if (fileBytes.size() >= 2 && fileBytes[0] == 0x1F && fileBytes[1] == 0x8B) {
        switch (gunzip(fileBytes, inflated)) {
            case GunzipOutcome::Unpacked:
                break;
            case GunzipOutcome::Damaged:
                error = "damaged gzip data";
                return std::nullopt;
            case GunzipOutcome::TooLarge:
                error = "gzip data that unpacks to more than 16 MiB, too large for a font";
                return std::nullopt;
        }
        data = &inflated;
    }
    const auto& b = *data;
    // PSF1 has a four-byte header: two magic bytes, a mode whose lowest bit means 512 glyphs, and
    // the height. The glyphs follow at offset 4.
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        std::uint32_t count = (b[2] & 0x01) ? 512 : 256;
        return takeGlyphs(b, 4, count, b[3], error);
    }
    // The 32-byte minimum covers the last header field, read from bytes 28 to 31.
    if (b.size() >= 32 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86) {
        std::uint32_t headerSize = le32(b, 8);
        std::uint32_t count = le32(b, 16);
        std::uint32_t bytesPerGlyph = le32(b, 20);
        std::uint32_t height = le32(b, 24);
        std::uint32_t width = le32(b, 28);
        // A row 8 pixels wide fills one byte, so bytes per glyph must equal the height; Font::row
        // relies on that.
        if (width != 8 || bytesPerGlyph != height) {
            error = "glyphs are " + std::to_string(width) + " pixels wide, 8 needed";
            return std::nullopt;
        }
        // The header size comes from the file itself, and takeGlyphs checks it against the data's
        // length.
        return takeGlyphs(b, headerSize, count, height, error);
    }
    error = "not a PSF font";
    return std::nullopt;
}

// The extra directory goes first, so its fonts win over the system's, and it is passed again as
// the user directory so that its unusable fonts are reported.
std::optional<FontPair> loadConsoleFonts(const std::string& extraDirectory, std::string& error) {
    std::vector<std::string> dirs;
    if (!extraDirectory.empty()) dirs.push_back(extraDirectory);
    for (const char* d : {"/usr/share/consolefonts", "/usr/share/kbd/consolefonts",
                          "/usr/lib/kbd/consolefonts", "/lib/kbd/consolefonts"})
        dirs.emplace_back(d);
    return loadFonts(dirs, extraDirectory, error);
}

std::optional<FontPair> loadConsoleFontsFrom(const std::vector<std::string>& directories,
                                             std::string& error) {
    // With no user directory, unusable fonts are passed over silently.
    return loadFonts(directories, "", error);
}

}  // namespace vex::platform
