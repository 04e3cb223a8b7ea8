// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/input/input_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "hosts/common/files/decimal_time.h"
#include "hosts/common/input/key_names.h"
#include "report/report.h"

namespace vex::hosts {

namespace {

// Turns the text of an input script into timed key, mouse, capture and quit events, and writes an
// event back as a line. The text goes through the same line parser twice: first whole, so that a
// bad line is refused with its number, then piece by piece as a reader is asked for events. Script
// and readers share one immutable text, or one list of events made by the program, and each reader
// keeps its own place in it. Reading must therefore start and split lines exactly as checking did.
// Tap releases wait in a queue that the reader merges with the lines that follow.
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

// The whole word must be a number that fits an int: trailing characters, an empty word or an
// overflow give nothing. The leading '+' is stepped over by hand because from_chars does not
// accept one, so "+12" gives 12.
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

// Gives back the words that parseButton accepts, so a formatted mouse line can be parsed again.
// The two lists must change together.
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

// Parses one line's words into its events (none, one, or a tap's two), and a clock line
// into `clock`; returns the problem text or "" when fine.
std::string parseLine(const std::vector<std::string_view>& words, std::vector<ScriptEvent>& events,
                      std::optional<int>& clock, platform::GameTime& lastTime) {
    // A clock line carries no time of its own: it adds no event and leaves `lastTime` alone, so it
    // may stand anywhere in the script. When there are several, the last one wins.
    if (words[0] == "clock") {
        if (words.size() != 2) return "clock needs one HH:MM:SS argument";
        auto clockStart = parseClock(words[1]);
        if (!clockStart) return "bad clock '" + shown(words[1]) + "' (want HH:MM:SS)";
        clock = *clockStart;
        return "";
    }
    auto time = parseSeconds(words[0]);
    if (!time) return "bad time '" + shown(words[0]) + "'";
    // Equal times pass, so several lines can share one moment and keep their written order. The
    // reader's merging relies on times that never fall.
    if (*time < lastTime) return "time " + shown(words[0]) + " goes backwards";
    lastTime = *time;
    if (words.size() < 2) return "missing action";
    std::string_view action = words[1];
    // Cannot wrap below zero, since a line with fewer than two words was refused just above. Each
    // action calls `expect` before it touches words[2] or words[3], which is what keeps those
    // reads in bounds.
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
        events.push_back(event);
        // One tap line becomes two events: a tap at 1.00 s presses at 1.00 and releases 50 ms
        // later, at 1.05. `lastTime` stays at 1.00, so a following line at 1.02 is still in order
        // and falls between the two.
        if (action == "tap") {
            event.time += kTapHold;
            event.key.pressed = false;
            events.push_back(event);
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
        events.push_back(event);
        return "";
    }
    if (action == "mouse-down" || action == "mouse-up") {
        if (auto problem = expect(1); !problem.empty()) return problem;
        auto button = parseButton(words[2]);
        if (!button) return "unknown mouse button '" + shown(words[2]) + "'";
        event.kind = ScriptEvent::Kind::MouseButton;
        event.button = *button;
        event.down = action == "mouse-down";
        events.push_back(event);
        return "";
    }
    if (action == "screenshot" || action == "screenshot-crt" || action == "dump") {
        if (auto problem = expect(1); !problem.empty()) return problem;
        event.kind = action == "dump" ? ScriptEvent::Kind::Dump : ScriptEvent::Kind::Screenshot;
        event.crt = action == "screenshot-crt";
        // Copied into a string of its own, because the words are views into the script text. The
        // name is a single word: a blank ends it and a '#' starts a comment.
        event.file = std::string(words[2]);
        events.push_back(event);
        return "";
    }
    if (action == "quit") {
        if (auto problem = expect(0); !problem.empty()) return problem;
        event.kind = ScriptEvent::Kind::Quit;
        events.push_back(event);
        return "";
    }
    return "unknown action '" + shown(action) + "'";
}

// Editors on some systems start a UTF-8 file with a byte-order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The words of the line at `position` (without its comment), and `position` moved past it.
std::vector<std::string_view> nextLineWords(std::string_view text, std::size_t& position) {
    std::size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(position, end - position);
    // A last line without a line end puts the position one past the size, so callers must test it
    // with `<` before calling again. The '\r' of a CRLF line is dropped later, as splitWords
    // counts it as a blank.
    position = end + 1;
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    return splitWords(line);
}

}  // namespace

std::optional<InputScript> parseInputScript(std::string text, const std::string& fileName,
                                            std::string& error) {
    InputScript script;
    platform::GameTime lastTime = 0;
    int lineNumber = 0;
    std::vector<ScriptEvent> events;
    std::size_t position = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (position < text.size()) {
        auto words = nextLineWords(text, position);
        // Counted before the empty-line test, so that blank and comment lines count too and the
        // number in a message matches what an editor shows.
        ++lineNumber;
        if (words.empty()) continue;
        // The list is scratch space for one line: the events are checked and dropped, and a reader
        // makes them again from the text.
        events.clear();
        std::string problem = parseLine(words, events, script.clockStart, lastTime);
        if (!problem.empty()) {
            error = fileName + ":" + std::to_string(lineNumber) + ": " + problem;
            return std::nullopt;
        }
    }
    // Moved only after the loop, because the words of each line are views into `text` and moving
    // the string could leave them dangling.
    script.text_ = std::make_shared<const std::string>(std::move(text));
    return script;
}

// Each reader starts at the beginning and shares ownership of the text or events, so readers do
// not disturb one another and may outlive the script.
InputScript::Reader InputScript::reader() const {
    Reader reader;
    reader.text_ = text_;
    reader.events_ = events_;
    // The same skip as in parseInputScript. Without it the mark would stick to the first word and
    // a line that passed the check would fail here.
    if (text_ && text_->starts_with(kByteOrderMark)) reader.position_ = kByteOrderMark.size();
    return reader;
}

std::vector<ScriptEvent> InputScript::events() const {
    std::vector<ScriptEvent> all;
    Reader read = reader();
    for (ScriptEvent event; read.next(event);) all.push_back(std::move(event));
    return all;
}

// The events are kept in the order given, with no sorting or checking, so the caller must pass
// them in delivery order.
InputScript InputScript::ofEvents(std::vector<ScriptEvent> events, std::optional<int> clockStart) {
    InputScript script;
    script.clockStart = clockStart;
    script.events_ = std::make_shared<const std::vector<ScriptEvent>>(std::move(events));
    return script;
}

// The text was checked whole, so every line reads.
void InputScript::Reader::readAhead() {
    if (!text_) return;
    std::vector<ScriptEvent> events;
    std::optional<int> clock;
    // Stops as soon as one event is held, so a call with `ahead_` still filled does nothing.
    // Blank, comment and clock lines yield no event and are passed over.
    while (!ahead_ && position_ < text_->size()) {
        const auto words = nextLineWords(*text_, position_);
        if (words.empty()) continue;
        events.clear();
        if (!parseLine(words, events, clock, lastTime_).empty() || events.empty()) continue;
        ahead_ = std::move(events.front());
        // Two events mean a tap, whose release waits here. Line times never fall and the hold is
        // constant, so adding at the back keeps the queue in time order: taps at 1.00 and 1.02
        // queue 1.05 and 1.07.
        if (events.size() == 2) releases_.push_back({events[1].time, events[1].key});
    }
}

std::optional<platform::GameTime> InputScript::Reader::nextTime() {
    if (events_)
        return position_ < events_->size() ? std::optional((*events_)[position_].time)
                                           : std::nullopt;
    // Needed before the comparison below: a queued release can be judged due only once the next
    // line's time is known. The choice must stay the same as in next(), or the time announced here
    // would belong to another event.
    readAhead();
    // A tap's release comes before a later line's event of the same time, as it was written
    // first.
    if (!releases_.empty() && (!ahead_ || releases_.front().time <= ahead_->time))
        return releases_.front().time;
    return ahead_ ? std::optional(ahead_->time) : std::nullopt;
}

bool InputScript::Reader::next(ScriptEvent& event) {
    if (events_) {
        if (position_ >= events_->size()) return false;
        // Copied, not moved, since other readers may share the list.
        event = (*events_)[position_++];
        return true;
    }
    readAhead();
    if (!releases_.empty() && (!ahead_ || releases_.front().time <= ahead_->time)) {
        // Resets the caller's object first, so that no file name or motion from an earlier event
        // stays in it.
        event = ScriptEvent{};
        event.time = releases_.front().time;
        event.kind = ScriptEvent::Kind::Key;
        event.key = releases_.front().key;
        releases_.pop_front();
        return true;
    }
    if (!ahead_) return false;
    event = std::move(*ahead_);
    ahead_.reset();
    return true;
}

std::optional<std::string> readScriptText(const std::string& path, std::string& error,
                                          std::size_t largest) {
    // A pipe is fine (a script made on the fly); a folder is no script, nor is endless input.
    auto refuse = [&](const std::string& why) {
        error = path + ": cannot read the input script: " + why;
        return std::nullopt;
    };
    // O_NOCTTY keeps a terminal given as the path from becoming the controlling terminal of the
    // process.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refuse(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return refuse("a folder, not a file");
    }
    std::string contents;
    // All at once for a file; a pipe's text grows as it comes.
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= largest)
        contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    int problem = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any data comes, which is no error, so it is tried
        // again. Any other failure is saved in `problem` at once, because the later close may
        // change errno.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) problem = errno;
        if (got <= 0) break;
        // Tested before appending, so the text never grows beyond `largest`, while a script of
        // exactly that size passes. This also ends input without an end, whose size cannot be
        // known beforehand.
        if (contents.size() + static_cast<std::size_t>(got) > largest) {
            problem = EFBIG;
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // EFBIG serves as the mark for the limit above and gets its own message. The shift turns bytes
    // into MiB, so the default limit reads as 256.
    if (problem == EFBIG) return refuse("bigger than " + std::to_string(largest >> 20) + " MiB");
    if (problem != 0) return refuse(std::strerror(problem));
    return contents;
}

// The path also serves as the file name in messages about a bad line.
std::optional<InputScript> loadInputScript(const std::string& path, std::string& error) {
    auto text = readScriptText(path, error);
    if (!text) return std::nullopt;
    return parseInputScript(std::move(*text), path, error);
}

// Writes the words that parseLine reads. A tap comes out as its two events, a press line and a
// later release line.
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
