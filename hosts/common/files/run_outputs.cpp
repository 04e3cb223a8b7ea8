// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/files/run_outputs.h"

#include <cinttypes>
#include <cstdio>

#include "hosts/common/files/decimal_time.h"
#include "hosts/common/picture/cp437.h"
#include "hosts/common/picture/picture.h"
#include "hosts/common/picture/png_writer.h"
#include "platform/palette.h"

namespace vex::hosts {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes two lowercase digits whatever the value, so 10 becomes "0a" and 31 becomes "1f". Bits
// above the low byte are dropped. The fixed width keeps a dumped cell or pixel at two characters,
// which the size reserved in screenDump relies on.
void appendHex(std::string& out, unsigned value) {
    out += kHex[(value >> 4) & 0x0F];
    out += kHex[value & 0x0F];
}

// The background shown is one of the 16 CGA and EGA colours.
int backgroundNumber(const platform::HostPort& machine) {
    // Entry 0 of the palette being shown is matched by colour value, so the lowest number wins if
    // two entries were equal. Zero is also the answer when nothing matches.
    const std::uint32_t shown = machine.displayPalette()[0];
    const auto& colours = platform::egaColours();
    for (int i = 0; i < 16; ++i) {
        if (colours[i] == shown) return i;
    }
    return 0;
}

const char* modeName(platform::ScreenMode mode) {
    switch (mode) {
        case platform::ScreenMode::Cga:
            return "cga";
        case platform::ScreenMode::Ega:
            return "ega";
        case platform::ScreenMode::Vga:
            return "vga";
        case platform::ScreenMode::Text80:
            return "text";
    }
    // Reached only by a value outside the cases above; the switch has no default.
    return "text";
}

}  // namespace

std::string screenDump(const platform::HostPort& machine) {
    std::string out;
    if (machine.screenMode() == platform::ScreenMode::Text80) {
        out += "text\n";
        for (int row = 1; row <= platform::Machine::kTextRows; ++row) {
            for (int column = 1; column <= platform::Machine::kTextColumns; ++column)
                out += cp437ToUtf8(machine.textChar(row, column));
            out += '\n';
        }
        // Attributes follow as a second block instead of being mixed with the characters, so the
        // first block stays readable as plain text. Rows and columns count from 1 in both.
        for (int row = 1; row <= platform::Machine::kTextRows; ++row) {
            for (int column = 1; column <= platform::Machine::kTextColumns; ++column)
                appendHex(out, machine.textAttribute(row, column));
            out += '\n';
        }
        return out;
    }
    out += "graphics ";
    out += modeName(machine.screenMode());
    out += " background " + std::to_string(backgroundNumber(machine)) + "\n";
    // Two digits a pixel and one line end a row: at 320x200 that is 200 * 641 = 128,200 bytes,
    // reserved once so the string does not keep growing in the loop.
    out.reserve(out.size() +
                platform::Machine::kScreenHeight * (platform::Machine::kScreenWidth * 2 + 1));
    for (int y = 0; y < platform::Machine::kScreenHeight; ++y) {
        for (int x = 0; x < platform::Machine::kScreenWidth; ++x)
            appendHex(out, machine.pixelAt(x, y));
        out += '\n';
    }
    return out;
}

// Adding 500 before dividing by 1000 rounds to the nearest microsecond, which is then split into
// seconds and six padded decimals. A time of 1,234,567,890 becomes 1,234,568 and prints as
// "1.234568". The arithmetic stays in integers and the point is part of the format, so neither
// floating point nor the locale can change the digits.
std::string toneLogLine(const platform::ToneRecord& tone) {
    // Every tone of every run passes here for the tone digest: one printf for the numbers.
    const platform::GameTime requested = (tone.requested + 500) / 1000;
    const platform::GameTime start = (tone.start + 500) / 1000;
    char line[96];
    std::snprintf(line, sizeof line, "%" PRId64 ".%06" PRId64 ",%" PRId64 ".%06" PRId64 ",%d,",
                  requested / 1'000'000, requested % 1'000'000, start / 1'000'000,
                  start % 1'000'000, tone.frequency_hz);
    std::string text = line;
    text += formatShortest(tone.duration_ticks);
    text += '\n';
    return text;
}

std::string toneLogCsv(const std::vector<platform::ToneRecord>& tones) {
    std::string out(kToneLogHeading);
    for (const platform::ToneRecord& tone : tones) out += toneLogLine(tone);
    return out;
}

bool writeScreenshot(const std::string& path, const platform::HostPort& machine,
                     OutputNamedBy namedBy, std::string& error, bool crt) {
    const std::vector<std::uint8_t> png = encodePng(screenshotImage(machine, crt));
    // The view carries an explicit length because PNG data contains zero bytes. It only borrows
    // from `png`, which must stay alive until the write returns.
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    return writeTextFile(path, bytes, "screenshot", namedBy, error);
}

// `what` is the noun put into the message, as in "a.png: cannot write the screenshot: ...".
// `error` is left untouched on success.
bool writeTextFile(const std::string& path, std::string_view text, const char* what,
                   OutputNamedBy namedBy, std::string& error) {
    std::string problem;
    if (writeOutputFile(path, text, namedBy, problem)) return true;
    error = path + ": cannot write the " + what + ": " + problem;
    return false;
}

}  // namespace vex::hosts
