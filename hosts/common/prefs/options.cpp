// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/prefs/options.h"

#include <charconv>
#include <cstdlib>

#include "hosts/common/files/config_paths.h"
#include "hosts/common/files/decimal_time.h"
#include "hosts/common/files/screenshot_path.h"
#include "hosts/common/prefs/host_prefs.h"
#include "hosts/common/prefs/pref_table.h"
#include "hosts/common/prefs/version.h"
#include "report/report.h"

namespace vex::hosts {

namespace {

// Reads the command line into Options and writes the two texts that describe it, the one for
// --help and the man page. The table kOptions serves all three: parseCommandLine finds a row by
// name and calls its fill, while usageText and manPageText print the row's name, value and help. A
// row added there therefore needs no change in those functions. The preference table supplies the
// host.conf keys and descriptions in the same way. Words that are not options, negative numbers
// among them, end up joined in commandLineText.
bool isNumberLike(const std::string& word) {
    return word.size() >= 2 && word[0] == '-' &&
           ((word[1] >= '0' && word[1] <= '9') || word[1] == '.');
}

// The whole text has to be the number: from_chars stops at the x of "12x", so `at` falls short of
// the end, and a number too big for an int comes back as an error. The minus is refused by itself
// because "-0" would otherwise pass as 0.
std::optional<int> wholeNumber(const std::string& text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [at, problem] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] == '-' || problem != std::errc() || at != end || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

// A word for a message: a pasted screenful is no use there, its start says enough.
std::string cutShort(const std::string& word) {
    // A word of 40 characters is shown whole; one of 41 is shown as its first 40 and three dots.
    constexpr std::size_t kShown = 40;
    return word.size() > kShown ? word.substr(0, kShown) + "..." : word;
}

// Sets `field`; true, for a value that cannot be wrong.
template <typename Field, typename Value>
bool put(Field& field, const Value& value) {
    field = value;
    return true;
}

// Sets `field` from the value read, or says false.
template <typename Field, typename Reading>
bool fillWith(Field& field, const Reading& reading) {
    // This asks whether a value was read, not whether it is zero, so a volume of 0 is accepted. A
    // failed reading leaves the field as it was.
    if (!reading) return false;
    field = *reading;
    return true;
}

// One option: how it is named, described and stored. The fill is a plain function pointer, so its
// lambda can capture nothing and must reach its field through the Options it is given. `wants` is
// read only after a fill returns false, so rows whose fill cannot fail leave it empty.
struct OptionRow {
    const char* name;
    const char* value;  // "" for a flag
    const char* help;   // lines after the first are continuations
    const char* wants;  // what a bad value is told it needs
    // Fills the option's field from its value ("" for a flag); false for a bad value.
    bool (*fill)(Options& options, const std::string& value);
    ParseOutcome ends = ParseOutcome::Run;  // --help and --version end the reading
};

// The help text and the man page list the rows in this order. Fills run in the order of the
// command line instead, so after --fullscreen --windowed the later one holds. A row with a null
// fill stores nothing and ends the reading with its `ends`.
constexpr OptionRow kOptions[] = {
    {"--fullscreen", "", "start in desktop fullscreen (Alt+Enter toggles)", "",
     [](Options& o, const std::string&) { return put(o.window.fullscreen, true); }},
    {"--windowed", "", "start in a window even if fullscreen was remembered", "",
     [](Options& o, const std::string&) { return put(o.window.fullscreen, false); }},
    {"--scale", "N", "window size N x 320 by N x 240 (default: as last time, or 3)",
     "a whole number from 1 to 16",
     [](Options& o, const std::string& v) {
         // A value out of range, such as 17, ends in "--scale needs a whole number from 1 to 16,
         // not '17'". The limits stand both here and in `wants`, and have to be changed together.
         return fillWith(o.window.scale, wholeNumber(v, 1, 16));
     }},
    {"--scaling", "MODE", "sharp (default), integer, stretch or square-pixels",
     "sharp, integer, stretch or square-pixels",
     [](Options& o, const std::string& v) {
         // scalingModeFromName decides which names count; the help and `wants` of this row only
         // repeat them, so a new mode has to be added to both texts by hand.
         return fillWith(o.window.scaling, scalingModeFromName(v));
     }},
    {"--volume", "PERCENT", "sound volume 0 to 100 (F9 and F10 change it in play)",
     "a whole number from 0 to 100",
     [](Options& o, const std::string& v) {
         // Both ends are allowed, so 0 is a valid volume and is kept apart from --mute, which sets
         // a field of its own.
         return fillWith(o.window.volume, wholeNumber(v, 0, 100));
     }},
    {"--mute", "", "start silent (F10 brings the sound back)", "",
     [](Options& o, const std::string&) { return put(o.window.mute, true); }},
    {"--mouse", "", "use the mouse even if the preferences turned it off", "",
     [](Options& o, const std::string&) { return put(o.window.mouse, true); }},
    {"--no-mouse", "", "run as if no mouse were installed", "",
     [](Options& o, const std::string&) { return put(o.window.mouse, false); }},
    {"--settings", "FILE",
     "settings file (default $VEXARON_SETTINGS or\n"
     "$XDG_CONFIG_HOME/vexaron/vexaron.dat)",
     "", [](Options& o, const std::string& v) { return put(o.settingsFile, v); }},
    {"--clock", "HH:MM:SS", "time of day the clock starts at", "HH:MM:SS",
     [](Options& o, const std::string& v) { return fillWith(o.clockStart, parseClock(v)); }},
    {"--font-dir", "DIR", "look for the console fonts in DIR first", "",
     [](Options& o, const std::string& v) { return put(o.fontDir, v); }},
    {"--headless", "", "no window, no audio; game time runs as fast as possible", "",
     [](Options& o, const std::string&) { return put(o.headless, true); }},
    {"--run-for", "SECONDS", "end after SECONDS of game time", "a number of seconds",
     [](Options& o, const std::string& v) { return fillWith(o.runFor, parseSeconds(v)); }},
    {"--input", "FILE", "timed input script", "",
     [](Options& o, const std::string& v) {
         // A scripted run must not wait for a focus that never comes back.
         o.window.pauseOnFocusLoss = false;
         return put(o.inputFile, v);
     }},
    {"--record", "FILE", "write every input that reached the game as a script", "",
     [](Options& o, const std::string& v) { return put(o.recordFile, v); }},
    {"--watch", "FILE",
     "play a replay in the window: Space pauses, 1 2 4 8 set the speed, Left and Right\n"
     "seek 5 s (Shift: 60 s), Home restarts, Esc leaves",
     "", [](Options& o, const std::string& v) { return put(o.watchFile, v); }},
    {"--screenshot", "FILE", "PNG of the screen at the end of the run", "",
     [](Options& o, const std::string& v) { return put(o.screenshotFile, v); }},
    {"--dump", "FILE", "text dump of the screen at the end of the run", "",
     [](Options& o, const std::string& v) { return put(o.dumpFile, v); }},
    {"--tone-log", "FILE", "CSV of every tone requested", "",
     [](Options& o, const std::string& v) { return put(o.toneLogFile, v); }},
    {"--verify", "FILE",
     "play the replay FILE (or a replay link, or a file holding one) headless and\n"
     "print its outcome as JSON (exit status 0 verified, 3 it differs, 4 not a replay,\n"
     "5 out of memory)",
     "", [](Options& o, const std::string& v) { return put(o.verifyFile, v); }},
    {"--submit", "FILE",
     "send the replay FILE to the high-score server of host.conf's scores-server,\n"
     "under its player-name",
     "", [](Options& o, const std::string& v) { return put(o.submitFile, v); }},
    {"--scores", "",
     "print a board of the high-score server: vga-medium-1p, or the board named\n"
     "after it (e.g. vexaron --scores cga-low-2p)",
     "", [](Options& o, const std::string&) { return put(o.showScores, true); }},
    {"--scores-server", "URL", "the high-score server for this run, over host.conf's", "",
     [](Options& o, const std::string& v) { return put(o.scoresServer, v); }},
    {"--help", "", "this text", "", nullptr, ParseOutcome::Help},
    {"--version", "", "the version", "", nullptr, ParseOutcome::Version},
};

// Names must match in full, with no shortened forms. The table holds the long names alone, so -h
// is sent round again as --help. The result points into the constant table and is null for an
// unknown name.
const OptionRow* findOption(const std::string& name) {
    if (name == "-h") return findOption("--help");
    for (const OptionRow& row : kOptions)
        if (name == row.name) return &row;
    return nullptr;
}

// The roff of a piece of text: backslashes and leading dots or quotes made harmless.
std::string roff(const std::string& text) {
    std::string out;
    // The hyphen is escaped so that man shows a plain minus, which can be copied and searched for:
    // --run-for becomes \-\-run\-for.
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // At the start of a line a dot or an apostrophe would be read as a roff request. The \& prints
    // nothing but takes that first place; it is put in after the loop, so that its own backslash
    // is not escaped.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// The preferences by what they are, from their table: "window size and position, volume,
// ..., the game speed"; only those of the options menu, or all that host.conf keeps.
std::string preferencesNamed(bool inTheMenu) {
    std::string out;
    for (const Pref& pref : prefTable()) {
        // A preference without a help text appears in neither list; one without a label is missing
        // only from that of the options menu.
        if (pref.help.empty() || (inTheMenu && pref.label.empty())) continue;
        if (!out.empty()) out += ", ";
        out += pref.help;
    }
    return out;
}

// host.conf's keys for --help, in lines under its path.
std::string hostConfKeys() {
    // The indent is the column where usageText starts its descriptions, 22 there as well, so the
    // two have to be changed together.
    constexpr std::size_t kIndent = 22, kWidth = 79;
    std::string out, line = std::string(kIndent, ' ') + "keys:";
    auto add = [&](std::string_view word) {
        // The 1 stands for the space before the word, so a line may be exactly 79 columns wide. A
        // word that does not fit begins a new line, two columns deeper and without that space.
        if (line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line = std::string(kIndent + 2, ' ');
        } else {
            line += ' ';
        }
        line += word;
    };
    for (const Pref& pref : prefTable()) add(std::string(pref.key) + ",");
    add("bind-ACTION,");
    add("bind-pad-ACTION");
    // The last line is still in `line` at this point, as only a wrap moves one to `out`.
    return out + line + "\n";
}

// Splits at newlines and adds what is left as the last line, so even an empty text gives one line.
// The callers rely on this: usageText prints an option's name together with its first help line,
// and would lose the name if there were none.
std::vector<std::string> lines(const char* text) {
    std::vector<std::string> result;
    std::string line;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at == '\n') {
            result.push_back(line);
            line.clear();
        } else {
            line += *at;
        }
    }
    result.push_back(line);
    return result;
}

}  // namespace

std::string usageText() {
    std::string out =
        "usage: vexaron [options] [NUMBER]\n"
        "  NUMBER              busy-loop count per formation cell (greater than 0)\n";
    for (const OptionRow& option : kOptions) {
        std::string head = std::string("  ") + option.name;
        if (*option.value != '\0') head += std::string(" ") + option.value;
        // "  --scale N" is 11 characters and is padded to 22, so the descriptions line up. A head
        // that already fills the column gets one space, to keep it apart from its description.
        if (head.size() < 22)
            head.resize(22, ' ');
        else
            head += ' ';
        bool first = true;
        for (const std::string& line : lines(option.help)) {
            // The head goes before the first help line alone; continuations get blanks of the same
            // width.
            out += (first ? head : std::string(22, ' ')) + line + "\n";
            first = false;
        }
    }
    // The paths come from the environment: shown as every message shows a path.
    auto orNone = [](const std::string& path) {
        return path.empty() ? "(no home folder)" : printableText(path);
    };
    // These are the paths that hold for the user asking, so this part of the text changes with the
    // environment, VEXARON_SETTINGS included.
    out += "files:\n  window preferences  " + orNone(defaultHostPrefsPath()) + "\n" +
           hostConfKeys() + "  settings            " + orNone(defaultSettingsPath()) +
           "\n  screenshots (F12)   " + orNone(screenshotDirectory().value_or("")) + "\n";
    out +=
        "In the window, F1 opens the options menu: volume, fullscreen, scaling, the keys.\n"
        "The keys of every screen, host.conf and the rest: man vexaron\n";
    return out;
}

// The page names folders by their variables and not by the paths found at run time, as --help
// does, so the user's environment does not show in it. The literal text is already roff, with its
// escapes written by hand; option and preference texts from the tables go through roff() first.
std::string manPageText() {
    std::string out =
        std::string(".TH VEXARON 6 \"\" \"vexaron ") + kVersion +
        "\" \"Games\"\n"
        ".SH NAME\n"
        "vexaron \\- arcade shooter from the DOS days\n"
        ".SH SYNOPSIS\n"
        ".B vexaron\n"
        "[\\fIoptions\\fR] [\\fINUMBER\\fR]\n"
        ".SH DESCRIPTION\n"
        "Move the gun base along the bottom of the screen and shoot the marching formation of\n"
        "55 aliens before it lands. The game runs on a modelled PC, so it plays at the same pace\n"
        "on any computer.\n"
        ".PP\n"
        "\\fINUMBER\\fR, when greater than 0, is the busy-loop count run before every\n"
        "formation cell. Given, it holds over the game speed of the options menu, whose slower\n"
        "steps stand for longer counts.\n"
        ".SH OPTIONS\n";
    for (const OptionRow& option : kOptions) {
        // .TP takes the next line as the tag and what follows as its description, so the name and
        // its value have to share one line, and the help must start on another.
        out += ".TP\n\\fB" + roff(option.name) + "\\fR";
        if (*option.value != '\0') out += " \\fI" + roff(option.value) + "\\fR";
        out += "\n";
        // Each line is escaped by itself, because a leading dot matters at the start of any line,
        // not only the first.
        for (const std::string& line : lines(option.help)) out += roff(line) + "\n";
    }
    // From here on only the two preference lists are filled in from a table. Action names, key
    // names, default keys and exit statuses are spelled out, so a change to any of them has to be
    // made in this text too.
    out +=
        ".SH KEYS\n"
        ".TP\n"
        ".B Title screen\n"
        "S opens the hardware configuration menu, Esc quits, and any other key or a mouse button\n"
        "goes on. On a gamepad Start goes on and Back quits.\n"
        ".TP\n"
        ".B Hardware menu\n"
        "The Up and Down arrows (the mouse moved up and down, the D\\-pad) pick an entry, Enter\n"
        "(the left mouse button, Start) chooses it, and Esc (another button, Back) leaves the\n"
        "menu and keeps the choice made before. On the first run there is none yet, so the\n"
        "menu opens again after Esc until an entry is chosen; closing the window ends the\n"
        "program.\n"
        ".TP\n"
        ".B Attract screen\n"
        "1 or 2 starts a one\\- or two\\-player game (with the mouse the left button for one\n"
        "player and the right for two, on a gamepad Start for one); B changes the background\n"
        "colour on CGA and EGA; Esc (Back) quits.\n"
        ".TP\n"
        ".B Playing\n"
        "The Left and Right arrows (or keypad 4 and 6) move the base, Space fires, S turns the\n"
        "sound on or off, Esc or Q ends the game, and P or Pause pauses it. The mouse moved\n"
        "sideways moves the base and a button fires. On a gamepad the D\\-pad or the left stick\n"
        "moves, A fires, B turns the sound on or off, Back ends the game and Start pauses.\n"
        ".TP\n"
        ".B The window\n"
        "F12 saves a screenshot, F9 and F10 lower and raise the volume, and Alt+Enter switches\n"
        "fullscreen on and off. Closing the window or Ctrl+C ends the program; the high score is\n"
        "kept.\n"
        ".TP\n"
        ".B Options menu\n"
        "F1 (on a gamepad Guide) opens and closes the options menu over the picture; the game\n"
        "stands still while it is open. Up and Down (the D\\-pad, the mouse pointer) pick an "
        "entry,\n"
        "Left and Right change it, Enter (A, a click) chooses, and Esc (B or Back) goes back or\n"
        "closes. It sets " +
        roff(preferencesNamed(true)) +
        " and the keys (choose an action, then press its new key; Esc keeps the old\n"
        "one), and resets them to the defaults. Each change is kept in host.conf. With a\n"
        "scores\\-server and a player\\-name in host.conf, the game just played is offered as\n"
        "Submit last game, which sends it to the high\\-score server while play goes on.\n"
        ".PP\n"
        "The gamepad is read as keys: the D\\-pad and the left stick are the arrow keys, A is the\n"
        "space bar, B is S, Back is Esc, and Start is Enter on the title screen and the menu, 1 "
        "on\n"
        "the attract screen and pause in play; Guide opens the options menu. Pads can be plugged\n"
        "in and out at any time.\n"
        ".PP\n"
        "The game pauses by itself when its window loses the focus and goes on when the window\n"
        "gets it back. P and Pause pause only during play; on the other screens P is an ordinary\n"
        "key.\n"
        ".PP\n"
        "Every key of the game can be bound to other keys in host.conf, several to an action:\n"
        "\\fIbind\\-ACTION = key, key\\fR, for example \\fIbind\\-fire = space, lctrl\\fR. The\n"
        "actions are left, right, up, down, fire, sound, quit, enter, one\\-player, "
        "two\\-players,\n"
        "background and pause. Keys are named by their letter or digit, esc, enter, space, tab,\n"
        "backspace, the arrows left right up down, lshift rshift lctrl rctrl lalt ralt, f2 to f8,\n"
        "f11, pad0 to pad9, padenter, padplus, padminus, padstar, padslash, padperiod, home, end,\n"
        "pgup, pgdn, insert, delete, pause, minus, equals, lbracket, rbracket, semicolon,\n"
        "apostrophe, grave, backslash, comma, period, slash, capslock, numlock, scrolllock,\n"
        "intlbackslash, or key:SS and key:e0SS by hex scan code, in any case; ctrl is lctrl too.\n"
        "Input scripts and the options menu use the same names. A key bound to an action reaches "
        "the game as that\n"
        "action's own key, and a default key left out of the binding does nothing: with\n"
        "\\fIbind\\-fire = lctrl\\fR Ctrl fires and Space no longer does. Keys bound to nothing\n"
        "reach the game as they are; among them Q, which ends a game as Esc does. F1, F9, F10\n"
        "and F12 stay the window's own. A key bound to two actions is refused with a warning\n"
        "naming the line, and that action keeps its default keys.\n"
        ".PP\n"
        "Pad buttons are bound the same way: \\fIbind\\-pad\\-ACTION = button, button\\fR, for\n"
        "example \\fIbind\\-pad\\-fire = a, rt\\fR, with a, b, x, y, back, start, lb, rb, lt, rt\n"
        "(the triggers), lstick and rstick (the stick clicks), or none. The D\\-pad and the left\n"
        "stick always move, and Guide, or Start with Back held, opens the options menu. An action\n"
        "counts on the screens where the game reads its key (enter on the title and menu, the\n"
        "player counts and background on the attract screen, pause in play), so one button may\n"
        "stand for actions of different screens, as Start does. Under Keys... in the options\n"
        "menu a pad button pressed while an action is asked for becomes its button.\n"
        ".SH FILES\n"
        ".TP\n"
        ".I $XDG_CONFIG_HOME/vexaron/host.conf\n"
        "window preferences (default ~/.config/vexaron/host.conf): " +
        roff(preferencesNamed(false)) +
        " and the key and pad bindings, as \\fIkey = value\\fR lines. What is changed in the "
        "window "
        "(Alt+Enter,\n"
        "F9, F10, its size and place, the options menu) is remembered there; the options\n"
        "of the command line hold for one run and are never written to it.\n"
        ".TP\n"
        ".I $XDG_CONFIG_HOME/vexaron/vexaron.dat\n"
        "the high score and the hardware choice.\n"
        ".TP\n"
        ".I $XDG_PICTURES_DIR/vexaron/\n"
        "screenshots taken with F12; XDG_PICTURES_DIR comes from the environment or from\n"
        "~/.config/user\\-dirs.dirs. When neither names a folder they go to\n"
        "\\fI$XDG_DATA_HOME/vexaron/screenshots/\\fR (default\n"
        "~/.local/share/vexaron/screenshots/). The folder is made when missing.\n"
        ".SH REPLAYS\n"
        "\\fB\\-\\-record\\fR writes a replay: an input script whose \\fB#\\fR lines carry the\n"
        "set\\-up (program version, adapter, speed, starting high score, NUMBER, mouse, font,\n"
        "clock) and the outcome (checkpoints, player count, scores, game time and the SHA\\-256 "
        "of\n"
        "the final screen dump and tone log). Played with \\fB\\-\\-input\\fR, a replay runs in\n"
        "its own set\\-up and touches neither the settings file nor host.conf.\n"
        "\\fB\\-\\-verify\\fR plays it headless and prints one JSON object: verified or not,\n"
        "the set\\-up, the outcome and the first field that differs.\n"
        ".SH EXIT STATUS\n"
        "0 on a normal end, 2 for a bad command line or input script, 1 for any other fatal\n"
        "error. A run ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT saves the high score first and\n"
        "exits with 128 + the signal's number. \\fB\\-\\-verify\\fR exits with 0 for a replay "
        "that\n"
        "verifies, 3 for one that does not and 4 for a file that is no replay to play.\n"
        ".SH BUGS\n"
        "Esc does not leave the hardware configuration menu on the first run: it opens again\n"
        "until an entry is chosen, as the game always did while no choice was stored.\n"
        ".PP\n"
        "Without a window manager Alt+Enter cannot make the window fullscreen; it stays as it\n"
        "was.\n"
        ".PP\n"
        "With no sound device the game runs silent; F9 and F10 show NO SOUND and the options\n"
        "menu says so beside the volume.\n"
        ".SH SEE ALSO\n"
        ".BR xdg\\-user\\-dirs\\-update (1)\n"
        "for the pictures folder.\n"
        ".PP\n"
        "The options menu, F1 in the window, for the volume, fullscreen, scaling, the CRT look,\n"
        "the mouse and the keys. What each version brought is in the package's changelog,\n"
        ".IR /usr/share/doc/vexaron/changelog.gz .\n";
    return out;
}

// Works from left to right and stops at the first error, or at --help or --version: "--help
// --bogus" gives the help, "--bogus --help" an error. Options before the stop are already stored
// in `options` by then, but commandLineText is set only when the reading succeeds. The arguments
// must come without the program's name, which would be taken for a word.
ParseOutcome parseCommandLine(const std::vector<std::string>& arguments, Options& options,
                              std::string& error) {
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // An empty argument, a lone dash and a negative number such as -5 or -.5 are words, not
        // options; -h has no digit or dot after its dash and goes on to the lookup.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-" ||
            isNumberLike(argument)) {
            words.push_back(argument);
            continue;
        }
        if (argument == "--") {
            // What follows counts as words even when it begins with dashes, a second -- included.
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only long options are split, and at the first =, so --input=a=b gives the value a=b. A
        // short one such as -x=1 is looked up as it stands. The name is cut before the lookup, so
        // messages show the option without its value.
        if (std::size_t equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        const OptionRow* option = findOption(argument);
        if (option == nullptr) {
            error = "unknown option " + cutShort(argument) + " (try --help)";
            return ParseOutcome::Error;
        }
        std::string value;
        if (*option->value == '\0') {
            // It is the presence of the = that counts: --mute= is refused although its value is
            // empty.
            if (inlineValue) {
                error = "option " + argument + " takes no value";
                return ParseOutcome::Error;
            }
        } else {
            // The next argument is taken whatever it looks like, a leading dash included, and the
            // index moves past it so that the loop does not read it again. An inline value comes
            // first even when empty, so --input= does not reach for the next argument.
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            // One test for two cases: no argument was left, or the value given was empty.
            if (value.empty()) {
                error = "option " + argument + " needs a value";
                return ParseOutcome::Error;
            }
        }
        // This comes after the value checks, so --help=x is an error and not a call for help. It
        // must also come before the call below, as these rows have no fill.
        if (option->fill == nullptr) return option->ends;
        if (!option->fill(options, value)) {
            error = argument + " needs " + option->wants + ", not '" + cutShort(value) + "'";
            return ParseOutcome::Error;
        }
    }
    // Tested once the loop is done, because the options may come in any order and neither of a
    // pair could know of the other while it is read.
    if (!options.watchFile.empty() &&
        (options.headless || !options.inputFile.empty() || !options.recordFile.empty())) {
        error =
            "--watch plays a replay in the window; it goes with none of --headless, --input "
            "and --record";
        return ParseOutcome::Error;
    }
    // Cleared first so that an Options used before does not keep its old words. They are joined by
    // single spaces: "100" and "2" become "100 2", and no words at all leave it empty.
    options.commandLineText.clear();
    for (const std::string& word : words) {
        if (!options.commandLineText.empty()) options.commandLineText += ' ';
        options.commandLineText += word;
    }
    return ParseOutcome::Run;
}

std::string defaultSettingsPath() {
    const char* named = std::getenv("VEXARON_SETTINGS");
    // A variable that is set but empty counts as not set. Otherwise its value is the whole path,
    // to which no folder or file name is added.
    if (named != nullptr && *named != '\0') return named;
    auto directory = configDirectory();
    // An empty path means that there is no configuration folder; usageText shows it as "(no home
    // folder)".
    return directory ? *directory + "/vexaron.dat" : "";
}

}  // namespace vex::hosts
