// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/input_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "hosts/common/files/decimal_time.h"
#include "hosts/common/input/key_names.h"
#include "report/report.h"

namespace vex::hosts {

namespace {

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A word of the script as a message shows it, cut short, so that a binary file cannot
// garble the terminal or hide the rest.
std::string shown(std::string_view word) {
    return printableText(word, 40);
}

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const char* first = text.data();
    if (!text.empty() && text[0] == '+') ++first;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || first == end) return std::nullopt;
    return value;
}

std::optional<platform::MouseButton> parseButton(std::string_view text) {
    if (text == "left") return platform::MouseButton::Left;
    if (text == "right") return platform::MouseButton::Right;
    if (text == "middle") return platform::MouseButton::Middle;
    return std::nullopt;
}

const char* buttonName(platform::MouseButton button) {
    switch (button) {
        case platform::MouseButton::Left:
            return "left";
        case platform::MouseButton::Right:
            return "right";
        case platform::MouseButton::Middle:
            return "middle";
    }
    return "left";
}

// Parses one line's words into events; returns the problem text or "" when fine.
std::string parseLine(const std::vector<std::string_view>& words, InputScript& script,
                      platform::GameTime& lastTime) {
    if (words[0] == "clock") {
        if (words.size() != 2) return "clock needs one HH:MM:SS argument";
        auto clock = parseClock(words[1]);
        if (!clock) return "bad clock '" + shown(words[1]) + "' (want HH:MM:SS)";
        script.clockStart = *clock;
        return "";
    }
    auto time = parseSeconds(words[0]);
    if (!time) return "bad time '" + shown(words[0]) + "'";
    if (*time < lastTime) return "time " + shown(words[0]) + " goes backwards";
    lastTime = *time;
    if (words.size() < 2) return "missing action";
    std::string_view action = words[1];
    std::size_t arguments = words.size() - 2;
    auto expect = [&](std::size_t count) -> std::string {
        if (arguments < count) return "missing argument for " + shown(action);
        if (arguments > count) return "too many arguments for " + shown(action);
        return "";
    };
    ScriptEvent event;
    event.time = *time;
    if (action == "press" || action == "release" || action == "tap") {
        if (auto problem = expect(1); !problem.empty()) return problem;
        auto key = keyFromName(words[2]);
        if (!key) return "unknown key '" + shown(words[2]) + "'";
        event.kind = ScriptEvent::Kind::Key;
        event.key = *key;
        event.key.pressed = action != "release";
        script.events.push_back(event);
        if (action == "tap") {
            event.time += kTapHold;
            event.key.pressed = false;
            script.events.push_back(event);
        }
        return "";
    }
    if (action == "mouse-move") {
        if (auto problem = expect(2); !problem.empty()) return problem;
        auto dx = parseInt(words[2]);
        auto dy = parseInt(words[3]);
        if (!dx || !dy) return "bad mouse motion '" + shown(words[2]) + " " + shown(words[3]) + "'";
        event.kind = ScriptEvent::Kind::MouseMove;
        event.dx = *dx;
        event.dy = *dy;
        script.events.push_back(event);
        return "";
    }
    if (action == "mouse-down" || action == "mouse-up") {
        if (auto problem = expect(1); !problem.empty()) return problem;
        auto button = parseButton(words[2]);
        if (!button) return "unknown mouse button '" + shown(words[2]) + "'";
        event.kind = ScriptEvent::Kind::MouseButton;
        event.button = *button;
        event.down = action == "mouse-down";
        script.events.push_back(event);
        return "";
    }
    if (action == "screenshot" || action == "screenshot-crt" || action == "dump") {
        if (auto problem = expect(1); !problem.empty()) return problem;
        event.kind = action == "dump" ? ScriptEvent::Kind::Dump : ScriptEvent::Kind::Screenshot;
        event.crt = action == "screenshot-crt";
        event.file = std::string(words[2]);
        script.events.push_back(event);
        return "";
    }
    if (action == "quit") {
        if (auto problem = expect(0); !problem.empty()) return problem;
        event.kind = ScriptEvent::Kind::Quit;
        script.events.push_back(event);
        return "";
    }
    return "unknown action '" + shown(action) + "'";
}

}  // namespace

std::optional<InputScript> parseInputScript(std::string_view text, const std::string& fileName,
                                            std::string& error) {
    InputScript script;
    platform::GameTime lastTime = 0;
    int lineNumber = 0;
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::size_t position = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        auto words = splitWords(line);
        if (words.empty()) continue;
        std::string problem = parseLine(words, script, lastTime);
        if (!problem.empty()) {
            error = fileName + ":" + std::to_string(lineNumber) + ": " + problem;
            return std::nullopt;
        }
    }
    // A tap's release may fall after later lines.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return script;
}

std::optional<InputScript> loadInputScript(const std::string& path, std::string& error) {
    // A pipe is fine (a script made on the fly); a folder is no script, nor is endless input.
    constexpr std::size_t kLargest = std::size_t{256} << 20;
    auto refuse = [&](const std::string& why) {
        error = path + ": cannot read the input script: " + why;
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refuse(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return refuse("a folder, not a file");
    }
    std::string contents;
    char buffer[65536];
    int problem = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) problem = errno;
        if (got <= 0) break;
        if (contents.size() + static_cast<std::size_t>(got) > kLargest) {
            problem = EFBIG;
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (problem == EFBIG) return refuse("bigger than 256 MiB");
    if (problem != 0) return refuse(std::strerror(problem));
    return parseInputScript(contents, path, error);
}

std::string formatScriptEvent(const ScriptEvent& event) {
    std::string line = formatSeconds(event.time) + " ";
    switch (event.kind) {
        case ScriptEvent::Kind::Key:
            line += (event.key.pressed ? "press " : "release ") + keyName(event.key);
            break;
        case ScriptEvent::Kind::MouseMove:
            line += "mouse-move " + std::to_string(event.dx) + " " + std::to_string(event.dy);
            break;
        case ScriptEvent::Kind::MouseButton:
            line +=
                std::string(event.down ? "mouse-down " : "mouse-up ") + buttonName(event.button);
            break;
        case ScriptEvent::Kind::Screenshot:
            line += (event.crt ? "screenshot-crt " : "screenshot ") + event.file;
            break;
        case ScriptEvent::Kind::Dump:
            line += "dump " + event.file;
            break;
        case ScriptEvent::Kind::Quit:
            line += "quit";
            break;
    }
    return line;
}

}  // namespace vex::hosts
