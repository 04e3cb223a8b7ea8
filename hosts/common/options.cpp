/*
 * Turns command line arguments into an Options value, and builds the help text and the man page.
 * Both texts walk the same table of options, so they list the same names in the same order, while
 * the parser compares names in a chain of its own. A new option therefore needs a table entry and
 * a branch in the parser. The default settings path is worked out from the environment and also
 * appears in the help.
 */
#include "hosts/common/options.h"

#include <cstdlib>

#include "hosts/common/decimal_time.h"
#include "hosts/common/host_prefs.h"

namespace vex::hosts {

namespace {

// Lets a negative number such as "-5" or "-.5" through as a plain word instead of being refused as
// an unknown option. Just the first two characters are looked at, so "-5x" passes as well.
bool isNumberLike(const std::string& word) {
    return word.size() >= 2 && word[0] == '-' &&
           ((word[1] >= '0' && word[1] <= '9') || word[1] == '.');
}

}  // namespace

namespace {

struct OptionDoc {
    const char* name;
    const char* value;  // "" for a flag
    const char* text;   // lines after the first are continuations
};

// The order here is the order of the help and of the man page. The texts are stored plain: roff()
// escapes them for the man page, so no markup belongs in them.
constexpr OptionDoc kOptionDocs[] = {
    {"--fullscreen", "", "start in desktop fullscreen (Alt+Enter toggles)"},
    {"--windowed", "", "start in a window even if fullscreen was remembered"},
    {"--scale", "N", "window size N x 320 by N x 240 (default: as last time, or 3)"},
    {"--scaling", "MODE", "sharp (default), integer, stretch or square-pixels"},
    {"--volume", "PERCENT", "sound volume 0 to 100 (F9 and F10 change it in play)"},
    {"--mute", "", "no sound"},
    {"--mouse", "", "use the mouse even if the preferences turned it off"},
    {"--no-mouse", "", "run as if no mouse were installed"},
    {"--settings", "FILE",
     "settings file (default $VEXARON_SETTINGS or\n"
     "$XDG_CONFIG_HOME/vexaron/vexaron.dat)"},
    {"--clock", "HH:MM:SS", "time of day the clock starts at"},
    {"--font-dir", "DIR", "look for the console fonts in DIR first"},
    {"--headless", "", "no window, no audio; game time runs as fast as possible"},
    {"--run-for", "SECONDS", "end after SECONDS of game time"},
    {"--input", "FILE", "timed input script"},
    {"--record", "FILE", "write every input that reached the game as a script"},
    {"--screenshot", "FILE", "PNG of the screen at the end of the run"},
    {"--dump", "FILE", "text dump of the screen at the end of the run"},
    {"--tone-log", "FILE", "CSV of every tone requested"},
    {"--help", "", "this text"},
    {"--version", "", "the version"},
};

// The roff of a piece of text: backslashes and leading dots or quotes made harmless.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The backslash is roff's escape character, so a literal one is written \e. A plain hyphen
        // may be typeset as a typographic one, and \- keeps option names such as --scale fit for
        // searching and copying.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // A roff line that begins with a dot or a quote is read as a request and its text is lost; the
    // zero-width \& in front prevents that. Only the start of the string is guarded, so text of
    // several lines must be split before it comes here.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// Splits at each newline. The last piece is added even when it is empty, so the result has at
// least one entry and an option with an empty text would still get its name printed.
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
    for (const OptionDoc& option : kOptionDocs) {
        std::string head = std::string("  ") + option.name;
        if (*option.value != '\0') head += std::string(" ") + option.value;
        // The descriptions start at column 22, as in the fixed lines before and after the table. "
        // --run-for SECONDS" has 19 characters and gets 3 spaces; a head of 22 or more gets a
        // single space, so that it does not run into its text.
        if (head.size() < 22)
            head.resize(22, ' ');
        else
            head += ' ';
        bool first = true;
        for (const std::string& line : lines(option.text)) {
            out += (first ? head : std::string(22, ' ')) + line + "\n";
            first = false;
        }
    }
    // The settings path is resolved at the time of the call, so the help shows what this
    // environment gives; a --settings option on the same command line does not change it. The man
    // page names the variables instead, since its text has to hold for every user.
    out +=
        "files:\n"
        "  window preferences  " +
        defaultHostPrefsPath() +
        "\n"
        "  settings            " +
        defaultSettingsPath() +
        "\n"
        "  screenshots (F12)   $XDG_PICTURES_DIR/vexaron, else the current directory\n";
    return out;
}

std::string manPageText() {
    std::string out =
        ".TH VEXARON 6 \"\" \"vexaron 4.0\" \"Games\"\n"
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
        "formation cell.\n"
        ".SH OPTIONS\n";
    for (const OptionDoc& option : kOptionDocs) {
        // .TP takes the next input line as the tag and what follows as its indented body, so the
        // name and its value have to stay on one line. Only the table's text goes through roff();
        // the font changes around it must keep their backslashes.
        out += ".TP\n\\fB" + roff(option.name) + "\\fR";
        if (*option.value != '\0') out += " \\fI" + roff(option.value) + "\\fR";
        out += "\n";
        for (const std::string& line : lines(option.text)) out += roff(line) + "\n";
    }
    out +=
        ".SH KEYS\n"
        "Arrows move, Space fires, S turns the sound on or off, Esc or Q ends the game.\n"
        "P or Pause pauses a game in play; F9 and F10 lower and raise the volume; F12 saves a\n"
        "screenshot; Alt+Enter toggles fullscreen. A gamepad's D\\-pad and left stick are the\n"
        "arrows, A fires, B is S, Back is Esc and Start is Enter (1 on the attract screen).\n"
        ".SH FILES\n"
        ".TP\n"
        ".I $XDG_CONFIG_HOME/vexaron/host.conf\n"
        "window preferences (default ~/.config/vexaron/host.conf): window size and position,\n"
        "fullscreen, volume, scaling and mouse, as \\fIkey = value\\fR lines.\n"
        ".TP\n"
        ".I $XDG_CONFIG_HOME/vexaron/vexaron.dat\n"
        "the high score and the hardware choice.\n"
        ".TP\n"
        ".I $XDG_PICTURES_DIR/vexaron/\n"
        "screenshots taken with F12 (the current directory when XDG_PICTURES_DIR is unset).\n"
        ".SH EXIT STATUS\n"
        "0 on a normal end, 2 for a bad command line or input script, 1 for any other fatal\n"
        "error.\n";
    return out;
}

// Reads the arguments from left to right, so a repeated option takes its last value. Help, Version
// and Error return at once: what was set up to then stays in `options`, commandLineText is left
// untouched and later arguments are not looked at. `error` is written only on the way to Error.
ParseOutcome parseCommandLine(const std::vector<std::string>& arguments, Options& options,
                              std::string& error) {
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // What counts as a word: anything after "--", an empty argument, a lone "-", a number with
        // a minus sign, and whatever does not start with a dash. Since optionsEnded is tested
        // first, a second "--" is kept as a word.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-" ||
            isNumberLike(argument)) {
            words.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only the long form is split, and at the first equals sign: "--dump=a=b" becomes the
        // option --dump with the value "a=b". The argument is cut down to its name so that the
        // comparisons and the error messages below see the bare option.
        if (std::size_t equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        // An inline value wins; otherwise the next argument is consumed by moving the loop's own
        // index, even if it starts with a dash. "--volume -5" thus takes "-5" and fails at the
        // range check rather than as an unknown option. An empty value is refused in both forms,
        // so the branches below can count on at least one character.
        auto takeValue = [&](std::string& value) -> bool {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                error = "option " + argument + " needs a value";
                return false;
            }
            if (value.empty()) {
                error = "option " + argument + " needs a value";
                return false;
            }
            return true;
        };
        // Can only switch its target on. Where two options exclude each other, the branch clears
        // the opposite one after this succeeds.
        auto flag = [&](bool& target) -> bool {
            if (inlineValue) {
                error = "option " + argument + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        std::string value;
        // Since arguments are taken in order, "--help --bogus" gives the help, while "--bogus
        // --help" ends with the error.
        if (argument == "--help" || argument == "-h") return ParseOutcome::Help;
        if (argument == "--version") return ParseOutcome::Version;
        if (argument == "--headless") {
            if (!flag(options.headless)) return ParseOutcome::Error;
        } else if (argument == "--no-mouse") {
            if (!flag(options.noMouse)) return ParseOutcome::Error;
            // Clearing the opposite flag makes the later of the two options win: "--mouse
            // --no-mouse" ends with noMouse set and mouse clear. The other opposed pairs below
            // work the same way.
            options.mouse = false;
        } else if (argument == "--mute") {
            if (!flag(options.mute)) return ParseOutcome::Error;
        } else if (argument == "--fullscreen") {
            if (!flag(options.fullscreen)) return ParseOutcome::Error;
            options.windowed = false;
        } else if (argument == "--windowed") {
            if (!flag(options.windowed)) return ParseOutcome::Error;
            options.fullscreen = false;
        } else if (argument == "--mouse") {
            if (!flag(options.mouse)) return ParseOutcome::Error;
            options.noMouse = false;
        } else if (argument == "--scaling") {
            if (!takeValue(value)) return ParseOutcome::Error;
            options.scaling = scalingModeFromName(value);
            if (!options.scaling) {
                error =
                    "--scaling needs sharp, integer, stretch or square-pixels, not '" + value + "'";
                return ParseOutcome::Error;
            }
        } else if (argument == "--volume") {
            if (!takeValue(value)) return ParseOutcome::Error;
            // The digit test refuses signs, blanks and trailing letters, which atoi would let
            // pass, and the length limit keeps the number within an int. As 0 is a valid volume,
            // -1 stands for a refused text: "050" gives 50, while "101" fails on the range and
            // "0100" on its length.
            bool digits =
                value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos;
            int volume = digits ? std::atoi(value.c_str()) : -1;
            if (volume < 0 || volume > 100) {
                error = "--volume needs a whole number from 0 to 100, not '" + value + "'";
                return ParseOutcome::Error;
            }
            options.volume = volume;
        } else if (argument == "--run-for") {
            if (!takeValue(value)) return ParseOutcome::Error;
            auto time = parseSeconds(value);
            if (!time) {
                error = "--run-for needs a number of seconds, not '" + value + "'";
                return ParseOutcome::Error;
            }
            options.runFor = *time;
        } else if (argument == "--clock") {
            if (!takeValue(value)) return ParseOutcome::Error;
            auto clock = parseClock(value);
            if (!clock) {
                error = "--clock needs HH:MM:SS, not '" + value + "'";
                return ParseOutcome::Error;
            }
            options.clockStart = *clock;
        } else if (argument == "--scale") {
            if (!takeValue(value)) return ParseOutcome::Error;
            bool digits =
                value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
            // Here 0 can mark a refused text, because the smallest valid scale is 1. A leading
            // zero does no harm, as atoi reads decimal: "08" gives 8.
            int scale = digits ? std::atoi(value.c_str()) : 0;
            if (scale < 1 || scale > 16) {
                error = "--scale needs a whole number from 1 to 16, not '" + value + "'";
                return ParseOutcome::Error;
            }
            options.scale = scale;
            // Tells a scale asked for from one left at its default, which the number alone cannot
            // show.
            options.scaleGiven = true;
        } else if (argument == "--input") {
            // File names are only stored here; nothing is opened or checked while parsing.
            if (!takeValue(options.inputFile)) return ParseOutcome::Error;
        } else if (argument == "--record") {
            if (!takeValue(options.recordFile)) return ParseOutcome::Error;
        } else if (argument == "--settings") {
            if (!takeValue(value)) return ParseOutcome::Error;
            options.settingsFile = value;
        } else if (argument == "--screenshot") {
            if (!takeValue(options.screenshotFile)) return ParseOutcome::Error;
        } else if (argument == "--dump") {
            if (!takeValue(options.dumpFile)) return ParseOutcome::Error;
        } else if (argument == "--tone-log") {
            if (!takeValue(options.toneLogFile)) return ParseOutcome::Error;
        } else if (argument == "--font-dir") {
            if (!takeValue(options.fontDir)) return ParseOutcome::Error;
        } else {
            error = "unknown option " + argument + " (try --help)";
            return ParseOutcome::Error;
        }
    }
    // Reached only when all arguments were accepted. The words are joined by single spaces, so
    // "12" and "-5" become "12 -5", whatever options stood between them.
    options.commandLineText.clear();
    for (const std::string& word : words) {
        if (!options.commandLineText.empty()) options.commandLineText += ' ';
        options.commandLineText += word;
    }
    return ParseOutcome::Run;
}

// The first variable that is set and not empty decides. VEXARON_SETTINGS names the file itself,
// whereas XDG_CONFIG_HOME names a directory to which the game's own path is added. Without HOME
// the result is relative to the current directory.
std::string defaultSettingsPath() {
    const char* named = std::getenv("VEXARON_SETTINGS");
    if (named != nullptr && *named != '\0') return named;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config != '\0') return std::string(config) + "/vexaron/vexaron.dat";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config/vexaron/vexaron.dat";
}

}  // namespace vex::hosts
