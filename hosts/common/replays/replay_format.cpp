// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/replay_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "game/settings/numeric_text.h"
#include "hosts/common/files/decimal_time.h"
#include "hosts/common/prefs/version.h"

namespace vex::hosts {

namespace {

// Writes a replay's header and footer as comment lines and reads them back. readReplayText takes
// the text line by line through header, events and footer, handing the comment lines to
// readHeaderLine and readFooterLine; the lists of seen names let those two refuse repeats and let
// readReplayText find what is missing at the end. replayHeaderText and replayFooterText write the
// lines in the form these readers take. replayToWatch reads the same text twice, as an input
// script and as a replay, and joins the two into input, length and set-up.
constexpr std::string_view kFirstLine = "# vexaron replay ";
constexpr std::string_view kOutcomeLine = "# outcome";
// The place in the list is the adapterChoice in the settings (ega is 1), so the order must stay.
constexpr std::array<const char*, 3> kAdapters = {"cga", "ega", "vga"};
// The letter is what the settings hold, the word is what the header shows.
constexpr std::array<std::pair<const char*, const char*>, 3> kSpeeds = {
    {{"s", "low"}, {"m", "medium"}, {"f", "high"}}};
// The versions before this one whose replays this one plays to the same end. A release that
// changes no outcome adds its predecessor here; one that changes any empties the list and
// renews the replays under tests/replays.
constexpr std::array<const char*, 0> kSameGameAs = {};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The carriage return goes too, so lines ending in CR LF read like those ending in LF.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The words are views into `text`, which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        // Blanks at the end of the text leave an empty word here, which is dropped.
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// Reads the number as a long long and checks its range before narrowing it, so nothing is cut off;
// the bounds given must themselves fit Number. The whole text has to be the number: "12x", " 12",
// "+12" and an empty text give nothing.
template <typename Number>
std::optional<Number> whole(std::string_view text, long long lowest, long long highest) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, problem] = std::from_chars(text.data(), end, value);
    if (problem != std::errc() || ptr != end || value < lowest || value > highest)
        return std::nullopt;
    return static_cast<Number>(value);
}

// Lower-case digits only, which writeHex in replay_pack.cpp relies on when it turns digits into
// bytes.
bool isHex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The header's lines, one setting each; false with `error` for a line that is not one.
bool readHeaderLine(const std::vector<std::string_view>& w, ReplayHeader& header,
                    std::vector<std::string>& seen, std::string& error) {
    // The caller must pass at least one word; readReplayText skips comment lines that have none.
    const std::string key(w[0]);
    for (const std::string& earlier : seen)
        if (earlier == key) {
            error = "header names " + key + " twice";
            return false;
        }
    seen.push_back(key);
    ReplaySetup& setup = header.setup;
    // Empty unless the line has exactly one value. Each branch below asks for `one`, so a line
    // with a missing or an extra word falls through to the error at the end.
    const std::string_view value = w.size() == 2 ? w[1] : std::string_view();
    const bool one = w.size() == 2;
    if (key == "program" && one && value.size() <= 20) {
        header.program = std::string(value);
    } else if (key == "adapter" && one) {
        bool named = false;
        for (std::size_t i = 0; i < kAdapters.size(); ++i)
            if (value == kAdapters[i]) {
                setup.settings.adapterChoice = static_cast<std::int16_t>(i);
                named = true;
            }
        // The record's two characters hold any number from -9 to 99, read as it is.
        auto number = whole<std::int16_t>(value, -9, 99);
        // A name wins over a number, yet both may mean the same: "1" and "ega" both store 1, and
        // adapterName writes either back as "ega".
        if (!named && !number) {
            error = "bad adapter '" + std::string(value) + "'";
            return false;
        }
        if (!named) setup.settings.adapterChoice = *number;
    } else if (key == "speed" && one) {
        // "none" is kept as an empty letter, which speedName turns back into "none".
        bool named = value == "none";
        setup.settings.speedLetter.clear();
        for (const auto& [letter, name] : kSpeeds)
            if (value == name) {
                setup.settings.speedLetter = letter;
                named = true;
            }
        if (!named) {
            error = "bad speed '" + std::string(value) + "'";
            return false;
        }
    } else if (key == "high-score" && one) {
        auto score = whole<std::int16_t>(value, -32768, 32767);
        if (!score) {
            error = "bad high-score '" + std::string(value) + "'";
            return false;
        }
        setup.settings.highScore = *score;
    } else if (key == "number" && one) {
        // Only the form replayNumber itself would write is taken, so the number in the header has
        // one spelling. The length is checked first, so long text never gets to the conversion.
        if (value.size() > 12 || replayNumber(std::string(value)) != value) {
            error = "bad number '" + std::string(value) + "'";
            return false;
        }
        setup.number = std::string(value);
    } else if (key == "mouse" && one && (value == "on" || value == "off")) {
        setup.mouse = value == "on";
    } else if (key == "font" && one && isHex(value, 16)) {
        setup.font = std::string(value);
    } else {
        error = "bad header line '# " + key + "'";
        return false;
    }
    return true;
}

bool readFooterLine(const std::vector<std::string_view>& w, ReplayOutcome& outcome,
                    std::vector<std::string>& seen, std::string& error) {
    std::string key(w[0]);
    // The two scores differ only in their second word, so it joins the key: "score 1" and "score
    // 2" count as separate names when looking for repeats.
    if (key == "score" && w.size() >= 2) key += " " + std::string(w[1]);
    // Checkpoints repeat by nature. Their order in time is checked instead, further down.
    if (key != "check") {
        for (const std::string& earlier : seen)
            if (earlier == key) {
                error = "outcome names " + key + " twice";
                return false;
            }
        seen.push_back(key);
    }
    // Returns false so that a branch can set the error and leave in one statement.
    auto bad = [&] {
        error = "bad outcome line '# " + key + "'";
        return false;
    };
    if (key == "players" && w.size() == 2) {
        auto players = whole<int>(w[1], 0, 2);
        if (!players) return bad();
        outcome.players = *players;
    } else if ((key == "score 1" || key == "score 2") && w.size() == 3) {
        auto score = whole<int>(w[2], -32768, 32767);
        if (!score) return bad();
        (key == "score 1" ? outcome.score1 : outcome.score2) = *score;
    } else if (key == "game-time" && w.size() == 2) {
        auto time = parseSeconds(w[1]);
        if (!time) return bad();
        outcome.gameTime = *time;
    } else if (key == "dump-sha256" && w.size() == 2 && isHex(w[1], 64)) {
        outcome.dumpSha256 = std::string(w[1]);
    } else if (key == "tones-sha256" && w.size() == 2 && isHex(w[1], 64)) {
        outcome.tonesSha256 = std::string(w[1]);
    } else if (key == "check" && w.size() == 5) {
        auto at = parseSeconds(w[1]);
        auto s1 = whole<int>(w[2], -32768, 32767);
        auto s2 = whole<int>(w[3], -32768, 32767);
        auto tones = whole<std::int64_t>(w[4], 0, std::int64_t{1} << 40);
        if (!at || !s1 || !s2 || !tones) return bad();
        // Times must rise strictly; two checkpoints at the same time are refused. The packed
        // footer stores the steps between them as unsigned numbers and depends on this.
        if (!outcome.checkpoints.empty() && *at <= outcome.checkpoints.back().at) return bad();
        outcome.checkpoints.push_back({*at, *s1, *s2, *tones});
    } else {
        return bad();
    }
    return true;
}

}  // namespace

// The remainder is padded to nine digits, so one and a half seconds is "1.500000000" and one
// nanosecond is "0.000000001". The time must not be negative, or the remainder would carry a sign
// of its own.
std::string formatSeconds9(platform::GameTime time) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ".%09" PRId64, time / platform::kNanosPerSecond,
                  time % platform::kNanosPerSecond);
    return buffer;
}

// A choice without a name is written as its number, which readHeaderLine takes back from -9 to 99.
std::string adapterName(int adapterChoice) {
    if (adapterChoice >= 0 && adapterChoice < static_cast<int>(kAdapters.size()))
        return kAdapters[static_cast<std::size_t>(adapterChoice)];
    return std::to_string(adapterChoice);
}

// A letter not in the table, the empty one included, gives "none".
std::string speedName(const std::string& speedLetter) {
    for (const auto& [letter, name] : kSpeeds)
        if (speedLetter == letter) return name;
    return "none";
}

std::string replayNumber(const std::string& commandLineText) {
    const double value = numericValue(commandLineText);
    // Written as a negation so that a value that is not a number gives "0" as well, like zero and
    // anything below it.
    if (!(value > 0)) return "0";
    const int delay = toInt16Clamped(value);
    // Above 0 yet rounding to 0 still replaces the busy loop, by none at all.
    return delay == 0 ? "0.5" : std::to_string(delay);
}

// The text must match exactly. While kSameGameAs is empty, only this program's own version passes.
bool playsLike(const std::string& program) {
    if (program == kVersion) return true;
    for (const char* same : kSameGameAs)
        if (program == same) return true;
    return false;
}

// packReplay compares this text byte for byte with a replay's own header to decide whether the
// fields alone will do, and unpackReplay rebuilds the header with it. A change of order or spacing
// here therefore changes what unpacked links give. The clock line comes last and has no '#', which
// is how the readers see the header end.
std::string replayHeaderText(const ReplayHeader& header) {
    const ReplaySetup& s = header.setup;
    return std::string(kFirstLine) + std::to_string(header.format) + "\n# program " +
           header.program + "\n# adapter " + adapterName(s.settings.adapterChoice) + "\n# speed " +
           speedName(s.settings.speedLetter) + "\n# high-score " +
           std::to_string(s.settings.highScore) + "\n# number " + s.number + "\n# mouse " +
           (s.mouse ? "on" : "off") + "\n" + (s.font.empty() ? "" : "# font " + s.font + "\n") +
           "clock " + formatClock(s.clock) + "\n";
}

// Like the header, this text must match a footer exactly for packReplay to store it as fields.
// Checkpoints come first, in the order they are held, then the six fields that readReplayText
// requires.
std::string replayFooterText(const ReplayOutcome& o) {
    std::string text = std::string(kOutcomeLine) + "\n";
    for (const ReplayCheckpoint& c : o.checkpoints)
        text += "# check " + formatSeconds(c.at) + " " + std::to_string(c.score1) + " " +
                std::to_string(c.score2) + " " + std::to_string(c.tones) + "\n";
    text += "# players " + std::to_string(o.players) + "\n# score 1 " + std::to_string(o.score1) +
            "\n# score 2 " + std::to_string(o.score2) + "\n# game-time " +
            formatSeconds9(o.gameTime) + "\n# dump-sha256 " + o.dumpSha256 + "\n# tones-sha256 " +
            o.tonesSha256 + "\n";
    return text;
}

std::optional<ReplayToWatch> replayToWatch(std::string_view text, const std::string& name,
                                           std::string& error) {
    // The whole text must read as a script first; its comment lines are then looked at separately
    // for the header and footer.
    auto script = parseInputScript(std::string(text), name, error);
    if (!script) return std::nullopt;
    ReplayToWatch replay;
    // Three cases: the fields were read, the header or footer is damaged (`error` is set), or the
    // text is a plain script (`error` is empty).
    if (auto fields = readReplayText(text, error)) {
        replay.fields = std::move(*fields);
    } else if (!error.empty()) {
        error = name + ": " + error;
        return std::nullopt;
    } else {
        // The other set-up fields keep their defaults. A script with no clock of its own starts at
        // noon, 43200 seconds after midnight.
        replay.fields.header.setup.clock = script->clockStart.value_or(12 * 3600);
    }
    std::optional<platform::GameTime> quit;
    std::vector<ScriptEvent> input;
    auto read = script->reader();
    for (ScriptEvent event; read.next(event);) {
        using Kind = ScriptEvent::Kind;
        // The first quit decides the end; later ones change nothing.
        if (event.kind == Kind::Quit && !quit) quit = event.time;
        // Input at the very moment of the quit is kept, input after it is dropped. Other kinds of
        // event are left out altogether.
        if (event.kind == Kind::Key || event.kind == Kind::MouseMove ||
            event.kind == Kind::MouseButton)
            if (!quit || event.time <= *quit) input.push_back(event);
    }
    // The quit comes before the footer's game time, and that before the last input; with none of
    // them the length is 0. This must be worked out before `input` is moved from below.
    replay.length = quit                    ? *quit
                    : replay.fields.outcome ? replay.fields.outcome->gameTime
                    : input.empty()         ? 0
                                            : input.back().time;
    replay.script = InputScript::ofEvents(std::move(input), script->clockStart);
    return replay;
}

std::string settingsFileFor(const ReplaySetup& setup) {
    return settingsRecordText(setup.settings);
}

std::optional<ReplayText> readReplayText(std::string_view text, std::string& error) {
    // An empty `error` next to no result means a plain script, so text left by an earlier call
    // must not remain.
    error.clear();
    if (text.substr(0, kFirstLine.size()) != kFirstLine) return std::nullopt;
    ReplayText replay;
    enum class Part { Header, Events, Footer } part = Part::Header;
    std::vector<std::string> seenHeader, seenFooter;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        // `why` may be `error` itself, passed back from a line reader. The new text is complete
        // before it is assigned, so the old one is still there to be read.
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // The last line may lack its newline. It then ends with the text, and `at` moves past the
        // end and stops the loop.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            // Trimmed, "# vexaron replay " with no number is shorter than its own start.
            auto format = whole<int>(
                line.size() < kFirstLine.size() ? "" : line.substr(kFirstLine.size()), 0, 999);
            if (!format) return fail("bad replay format '" + std::string(line) + "'");
            if (*format != kReplayFormat)
                return fail("replay format " + std::to_string(*format) +
                            " is not one this program reads (it reads " +
                            std::to_string(kReplayFormat) + ")");
            replay.header.format = *format;
            continue;
        }
        if (line.empty()) continue;
        const bool comment = line.front() == '#';
        // Checked before the other parts, because after the outcome line every line that is not
        // blank must be a comment, and one with words must be an outcome field.
        if (part == Part::Footer) {
            if (!comment) return fail("an event after the outcome");
            auto w = words(line.substr(1));
            if (w.empty()) continue;
            if (!readFooterLine(w, *replay.outcome, seenFooter, error)) return fail(error);
            continue;
        }
        if (comment && line == kOutcomeLine) {
            if (part == Part::Header) return fail("an outcome before any event");
            part = Part::Footer;
            replay.outcome.emplace();
            continue;
        }
        // Comments among the events match neither this nor the footer's test and are passed over.
        if (part == Part::Header && comment) {
            auto w = words(line.substr(1));
            if (w.empty()) continue;
            if (!readHeaderLine(w, replay.header, seenHeader, error)) return fail(error);
            continue;
        }
        if (part == Part::Header) {
            // The clock line ends the header; without one the clock starts at noon, as a
            // script's does.
            auto w = words(line);
            // The first line that is not a comment ends the header even when it is an event.
            // Nothing is lost by that: events are not read here, replayToWatch gets them from the
            // script parser.
            auto clock = w.size() == 2 && w[0] == "clock" ? parseClock(w[1]) : std::nullopt;
            replay.header.setup.clock = clock.value_or(12 * 3600);
            part = Part::Events;
        }
    }
    // The font may go unnamed (a replay written by hand): then it is not checked.
    for (const char* key : {"program", "adapter", "speed", "high-score", "number", "mouse"})
        if (std::find(seenHeader.begin(), seenHeader.end(), key) == seenHeader.end()) {
            error = std::string("the header names no ") + key;
            return std::nullopt;
        }
    if (part == Part::Header) {
        error = "no events after the header";
        return std::nullopt;
    }
    // A replay without a footer is accepted, but a footer that has begun must be complete.
    // Checkpoints are not asked for.
    if (replay.outcome) {
        for (const char* key :
             {"players", "score 1", "score 2", "game-time", "dump-sha256", "tones-sha256"})
            if (std::find(seenFooter.begin(), seenFooter.end(), key) == seenFooter.end()) {
                error = std::string("the outcome names no ") + key;
                return std::nullopt;
            }
    }
    return replay;
}

}  // namespace vex::hosts
