/*
 * Turns the text of an input script into a time-ordered list of events, and single events back
 * into lines of the same format. parseInputScript cuts the text into lines, drops comments and
 * splits the rest into words, which parseLine checks and appends to the script. The first problem
 * ends the parse, with the file name and line number put before the message. formatScriptEvent is
 * the way back: it names keys with keyName, whose result keyFromName reads when the line is parsed
 * again.
 */
#include "hosts/common/input_script.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "hosts/common/decimal_time.h"
#include "hosts/common/key_names.h"

namespace vex::hosts {

namespace {

// The words are views into the line and last only as long as the text behind it. '\r' counts as a
// blank, so files with CRLF line ends read the same.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // After trailing blanks `start` is already the line's end, and no empty word is added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const char* first = text.data();
    // std::from_chars takes a minus sign but no plus, so a leading '+' is stepped over: "+5" gives
    // 5.
    if (!text.empty() && text[0] == '+') ++first;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    // The number must fill the whole word: "12x" stops early and is refused, as are a lone "+" and
    // a value too large for int.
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
    // Comes before the time is read, since a clock line has none. It may stand anywhere in the
    // script, and the last one counts. `words` must not be empty here; the caller skips blank
    // lines.
    if (words[0] == "clock") {
        if (words.size() != 2) return "clock needs one HH:MM:SS argument";
        auto clock = parseClock(words[1]);
        if (!clock) return "bad clock '" + std::string(words[1]) + "' (want HH:MM:SS)";
        script.clockStart = *clock;
        return "";
    }
    auto time = parseSeconds(words[0]);
    if (!time) return "bad time '" + std::string(words[0]) + "'";
    // Equal times are allowed, so several actions can share a moment. Only the times written on
    // lines are compared: a tap's later release does not hold back the line after it.
    if (*time < lastTime) return "time " + std::string(words[0]) + " goes backwards";
    lastTime = *time;
    if (words.size() < 2) return "missing action";
    std::string_view action = words[1];
    std::size_t arguments = words.size() - 2;
    // Counts the words after the action. Each branch calls it before it reads words[2] or
    // words[3], which keeps those indexes in range.
    auto expect = [&](std::size_t count) -> std::string {
        if (arguments < count) return "missing argument for " + std::string(action);
        if (arguments > count) return "too many arguments for " + std::string(action);
        return "";
    };
    ScriptEvent event;
    event.time = *time;
    if (action == "press" || action == "release" || action == "tap") {
        if (auto problem = expect(1); !problem.empty()) return problem;
        auto key = keyFromName(words[2]);
        if (!key) return "unknown key '" + std::string(words[2]) + "'";
        event.kind = ScriptEvent::Kind::Key;
        event.key = *key;
        // keyFromName returns a press, so only "release" has to turn it round; a tap starts as a
        // press.
        event.key.pressed = action != "release";
        script.events.push_back(event);
        // A tap is stored as two events. push_back has copied the press already, so the same
        // variable can be changed into the release, kTapHold later.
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
        if (!dx || !dy)
            return "bad mouse motion '" + std::string(words[2]) + " " + std::string(words[3]) + "'";
        event.kind = ScriptEvent::Kind::MouseMove;
        event.dx = *dx;
        event.dy = *dy;
        script.events.push_back(event);
        return "";
    }
    if (action == "mouse-down" || action == "mouse-up") {
        if (auto problem = expect(1); !problem.empty()) return problem;
        auto button = parseButton(words[2]);
        if (!button) return "unknown mouse button '" + std::string(words[2]) + "'";
        event.kind = ScriptEvent::Kind::MouseButton;
        event.button = *button;
        event.down = action == "mouse-down";
        script.events.push_back(event);
        return "";
    }
    if (action == "screenshot" || action == "dump") {
        if (auto problem = expect(1); !problem.empty()) return problem;
        // Both actions take one file name and differ only in the kind.
        event.kind = action == "dump" ? ScriptEvent::Kind::Dump : ScriptEvent::Kind::Screenshot;
        // The name is a single word: "dump my file" fails with too many arguments. It is copied
        // because the event outlives the script's text.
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
    return "unknown action '" + std::string(action) + "'";
}

}  // namespace

// On success the events are in rising time order, which InputFeed::service relies on. The sort is
// stable, so events of the same time keep the order of their lines, and a press stays ahead of a
// release written after it.
std::optional<InputScript> parseInputScript(std::string_view text, const std::string& fileName,
                                            std::string& error) {
    InputScript script;
    // Carried from line to line by parseLine, so the first timed line may be at 0.
    platform::GameTime lastTime = 0;
    int lineNumber = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        // The last line may lack its newline.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(position, end - position);
        // Steps over the newline. After an unfinished last line it lands past the end, which stops
        // the loop.
        position = end + 1;
        ++lineNumber;
        // A '#' starts a comment anywhere, even inside a word, so a file name cannot contain one.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        auto words = splitWords(line);
        // Blank and comment-only lines still count towards the line number in messages.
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
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read the input script";
        return std::nullopt;
    }
    std::ostringstream contents;
    // An empty file copies nothing and gives an empty text, which parses to a script without
    // events.
    contents << file.rdbuf();
    return parseInputScript(contents.str(), path, error);
}

// Writes one line without its newline. There is no tap in this form: the two events of a tap come
// out as a press line and a release line.
std::string formatScriptEvent(const ScriptEvent& event) {
    std::string line = formatSeconds(event.time) + " ";
    switch (event.kind) {
        case ScriptEvent::Kind::Key:
            line += (event.key.pressed ? "press " : "release ") + keyName(event.key);
            break;
        case ScriptEvent::Kind::MouseMove:
            // Negative motion keeps its minus sign, which parseInt accepts.
            line += "mouse-move " + std::to_string(event.dx) + " " + std::to_string(event.dy);
            break;
        case ScriptEvent::Kind::MouseButton:
            // The std::string is needed because two C strings cannot be joined with +.
            line +=
                std::string(event.down ? "mouse-down " : "mouse-up ") + buttonName(event.button);
            break;
        case ScriptEvent::Kind::Screenshot:
            line += "screenshot " + event.file;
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
