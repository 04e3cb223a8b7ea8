// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X tools a window test plays the player with (xdotool) and looks at the window with
// (xwd), run against a test's own display.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/picture/rgb_image.h"

namespace vex::test {

// How long an X tool may take. A wait for a window (xdotool's --sync) has no end of its own: if
// the game died before its window showed, the tool would wait for ever and hang the suite.
inline constexpr unsigned kToolSeconds = 20;

// What an X tool prints when run against `display`; nothing when it fails or takes longer than
// `seconds`.
inline std::optional<std::string> runTool(const std::string& display,
                                          std::vector<std::string> words,
                                          unsigned seconds = kToolSeconds) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::setenv("DISPLAY", display.c_str(), 1);
        // The alarm outlives the exec, and ends the tool when it rings.
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// The same, empty when it fails.
inline std::string toolOutput(const std::string& display, std::vector<std::string> words) {
    return runTool(display, std::move(words)).value_or("");
}

// The picture of an xwd dump of a true-colour window (24 or 32 bits a pixel); nothing when
// the dump is not one.
inline std::optional<hosts::RgbImage> xwdPicture(const std::string& dump) {
    auto field = [&](int index) -> std::uint32_t {
        const auto* at = reinterpret_cast<const unsigned char*>(dump.data()) + index * 4;
        return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 |
               at[3];
    };
    if (dump.size() < 100) return std::nullopt;
    const std::uint32_t headerSize = field(0), width = field(4), height = field(5);
    const std::uint32_t lsbFirst = field(7) == 0, bitsPerPixel = field(11),
                        bytesPerLine = field(12), colours = field(19);
    const std::size_t bytes = bitsPerPixel / 8;
    const std::size_t start = headerSize + std::size_t(colours) * 12;
    if ((bytes != 3 && bytes != 4) || width > 16384 || height > 16384 ||
        start + std::size_t(bytesPerLine) * height > dump.size() || bytesPerLine < width * bytes)
        return std::nullopt;
    hosts::RgbImage image{int(width), int(height), std::vector<std::uint8_t>(width * height * 3)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* pixel = reinterpret_cast<const unsigned char*>(dump.data()) + start +
                                y * bytesPerLine + x * bytes;
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                value |= std::uint32_t(pixel[lsbFirst ? i : bytes - 1 - i]) << (8 * i);
            image.set(int(x), int(y), value & 0xFFFFFF);
        }
    return image;
}

}  // namespace vex::test
