// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/replay_text.h"

#include <charconv>

#include "game/settings/settings_file.h"
#include "hosts/common/files/decimal_time.h"

namespace vex::hosts {

namespace {

// Turns a replay's set-up and outcome into text and fixed-width settings fields, and reads both
// back. Header and footer are mostly "# name value" comment lines, which one reader collects in a
// single pass, while the events themselves go through the input script parser. For viewing, the
// two results are joined: the fields describe the game, and the filtered events become a new
// script with a length. Writer and reader share no table of names, so a renamed line must change
// in both.
constexpr std::string_view kFirstLine = "# vexaron replay 1";

struct Named {
    std::string_view name;
    // Already padded to the field's full width, two characters for an adapter and one for a speed,
    // since reading compares the whole field.
    std::string_view record;
};
constexpr Named kAdapters[] = {{"cga", " 0"}, {"ega", " 1"}, {"vga", " 2"}};
constexpr Named kSpeeds[] = {{"slow", "s"}, {"medium", "m"}, {"fast", "f"}};

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    // The carriage return goes too, so lines ending in CRLF still match.
    const std::size_t last = text.find_last_not_of(" \r");
    return std::string(text.substr(first, last - first + 1));
}

// The number must fill the whole text: "12x", an empty text or a value too large for int gives
// nothing, and so does a leading space, which is why callers trim first.
std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Builds 19 characters: six of score, ten blanks, two of adapter, one of speed. A high score of
// 500 becomes three spaces and "500"; zero leaves the field blank.
std::string settingsRecordFields(const ReplaySetup& setup) {
    std::string score = setup.highScore == 0 ? "" : " " + std::to_string(setup.highScore);
    if (score.size() < 6) score = std::string(6 - score.size(), ' ') + score;
    std::string adapter = "  ";
    for (const Named& a : kAdapters)
        if (setup.adapter == a.name) adapter = a.record;
    // An adapter outside the table is kept by its number, right-aligned, so "7" is written as "
    // 7". "unset" is no number and stays blank.
    if (adapter == "  " && wholeNumber(setup.adapter))
        adapter = (setup.adapter.size() < 2 ? " " : "") + setup.adapter.substr(0, 2);
    std::string speed = " ";
    for (const Named& s : kSpeeds)
        if (setup.speed == s.name) speed = s.record;
    return score.substr(0, 6) + std::string(10, ' ') + adapter + speed;
}

ReplaySetup setupFromSettingsRecord(std::string_view fields) {
    ReplaySetup setup;
    // The extra blanks let a short or empty record be cut at fixed offsets without substr
    // throwing; what is missing reads as unset.
    const std::string padded = std::string(fields) + std::string(19, ' ');
    setup.highScore = wholeNumber(trimmed(padded.substr(0, 6))).value_or(0);
    const std::string adapter = padded.substr(16, 2);
    for (const Named& a : kAdapters)
        if (adapter == a.record) setup.adapter = a.name;
    // Runs after the table, so " 0" comes back as cga and only numbers without a name stay
    // numbers.
    if (setup.adapter == "unset" && wholeNumber(trimmed(adapter))) setup.adapter = trimmed(adapter);
    const std::string speed = padded.substr(18, 1);
    for (const Named& s : kSpeeds)
        if (speed == s.record) setup.speed = s.name;
    return setup;
}

std::string replayHeader(const ReplaySetup& setup, std::string_view programVersion) {
    std::string text(kFirstLine);
    text += "\n# program " + std::string(programVersion);
    text += "\n# adapter " + setup.adapter;
    text += "\n# speed " + setup.speed;
    text += "\n# high-score " + std::to_string(setup.highScore);
    // An empty number is written as 0, so the line always carries a value.
    text += "\n# number " + (setup.number.empty() ? std::string("0") : setup.number);
    text += std::string("\n# mouse ") + (setup.mouse ? "yes" : "no");
    text += "\nclock " + formatClock(setup.clockStart) + "\n";
    return text;
}

std::string replayFooter(const ReplayOutcome& outcome) {
    // This line must stay: without it the reader discards the outcome values that follow.
    std::string text = "# outcome\n";
    text += "# players " + std::to_string(outcome.players) + "\n";
    text += "# score 1 " + std::to_string(outcome.scores[0]) + "\n";
    text += "# score 2 " + std::to_string(outcome.scores[1]) + "\n";
    text += "# game-time " + formatSeconds(outcome.gameTime) + "\n";
    text += "# dump-sha256 " + outcome.dumpSha256 + "\n";
    text += "# tones-sha256 " + outcome.tonesSha256 + "\n";
    return text;
}

// Looks at every line, wherever it stands, and a repeated name takes the later value. Unknown
// names are passed over.
ReplayFields readReplayFields(std::string_view text) {
    ReplayFields fields;
    std::size_t position = 0;
    bool inFooter = false;
    ReplayOutcome outcome;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = trimmed(text.substr(position, end - position));
        position = end + 1;
        if (line == kFirstLine) fields.isReplay = true;
        if (line.rfind("clock ", 0) == 0) {
            // A clock that does not parse leaves the default start in place.
            if (auto clock = parseClock(trimmed(line.substr(6)))) fields.setup.clockStart = *clock;
            continue;
        }
        if (line.rfind("# ", 0) != 0) continue;
        const std::string rest = line.substr(2);
        const std::size_t space = rest.find(' ');
        // With no space in the line, as in "# outcome", the count is npos and the name is all of
        // it.
        const std::string name = rest.substr(0, space);
        const std::string value = space == std::string::npos ? "" : trimmed(rest.substr(space + 1));
        if (name == "outcome") inFooter = true;
        if (name == "adapter") fields.setup.adapter = value;
        if (name == "speed") fields.setup.speed = value;
        if (name == "high-score") fields.setup.highScore = wholeNumber(value).value_or(0);
        if (name == "number") fields.setup.number = value;
        if (name == "mouse") fields.setup.mouse = value != "no";
        if (name == "players") outcome.players = wholeNumber(value).value_or(1);
        // For "1 250" the first character picks scores[0] and the text from index 2 gives 250. The
        // size test ensures there is something after the player's digit and its space.
        if (name == "score" && value.size() > 2 && (value[0] == '1' || value[0] == '2'))
            outcome.scores[value[0] - '1'] = wholeNumber(trimmed(value.substr(2))).value_or(0);
        if (name == "game-time")
            if (auto time = parseSeconds(value)) outcome.gameTime = *time;
        if (name == "dump-sha256") outcome.dumpSha256 = value;
        if (name == "tones-sha256") outcome.tonesSha256 = value;
    }
    // Values were gathered either way, but they count as an outcome only if the marker line was
    // seen.
    if (inFooter) fields.outcome = outcome;
    return fields;
}

std::optional<ReplayToWatch> replayToWatch(std::string_view text, const std::string& name,
                                           std::string& error) {
    auto script = parseInputScript(std::string(text), name, error);
    if (!script) return std::nullopt;
    ReplayToWatch replay;
    replay.fields = readReplayFields(text);
    std::optional<platform::GameTime> quit;
    std::vector<ScriptEvent> input;
    auto read = script->reader();
    for (ScriptEvent event; read.next(event);) {
        using Kind = ScriptEvent::Kind;
        // Only the first quit counts; input read after it is kept only if it falls at the same
        // moment or earlier.
        if (event.kind == Kind::Quit && !quit) quit = event.time;
        if (event.kind == Kind::Key || event.kind == Kind::MouseMove ||
            event.kind == Kind::MouseButton)
            if (!quit || event.time <= *quit) input.push_back(event);
    }
    // The quit time comes first, then the footer's game time, then the last input. This has to be
    // settled before the events are moved into the script below.
    replay.length = quit                    ? *quit
                    : replay.fields.outcome ? replay.fields.outcome->gameTime
                    : input.empty()         ? 0
                                            : input.back().time;
    replay.script = InputScript::ofEvents(std::move(input), script->clockStart);
    return replay;
}

std::string settingsFileFor(const ReplaySetup& setup) {
    // Number, mouse and clock have no place in the record, so a set-up that differs only in those
    // still gives no file. One named value is enough for a full record, with the others blank.
    if (setup.adapter == "unset" && setup.speed == "unset" && setup.highScore == 0) return "";
    return settingsHeaderLine() + settingsRecordFields(setup);
}

}  // namespace vex::hosts
