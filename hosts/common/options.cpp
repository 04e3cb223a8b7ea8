#include "hosts/common/options.h"

#include <cstdlib>

#include "hosts/common/decimal_time.h"

namespace vex::hosts {

namespace {

bool isNumberLike(const std::string& word) {
    return word.size() >= 2 && word[0] == '-' &&
           ((word[1] >= '0' && word[1] <= '9') || word[1] == '.');
}

}  // namespace

std::string usageText() {
    return "usage: vexaron [options] [NUMBER]\n"
           "  NUMBER              busy-loop count per formation cell (greater than 0)\n"
           "  --headless          no window, no audio; game time runs as fast as possible\n"
           "  --run-for SECONDS   end after SECONDS of game time\n"
           "  --input FILE        timed input script\n"
           "  --record FILE       write every input that reached the game as a script\n"
           "  --clock HH:MM:SS    time of day the clock starts at\n"
           "  --settings FILE     settings file (default $VEXARON_SETTINGS or\n"
           "                      $XDG_CONFIG_HOME/vexaron/vexaron.dat)\n"
           "  --screenshot FILE   PNG of the screen at the end of the run\n"
           "  --dump FILE         text dump of the screen at the end of the run\n"
           "  --tone-log FILE     CSV of every tone requested\n"
           "  --no-mouse          run as if no mouse were installed\n"
           "  --mute              no sound\n"
           "  --font-dir DIR      look for the console fonts in DIR first\n"
           "  --fullscreen        start in desktop fullscreen (Alt+Enter toggles)\n"
           "  --scale N           initial window size N x 320 by N x 240\n"
           "  --help, --version\n";
}

ParseOutcome parseCommandLine(const std::vector<std::string>& arguments, Options& options,
                              std::string& error) {
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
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
        if (std::size_t equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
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
        auto flag = [&](bool& target) -> bool {
            if (inlineValue) {
                error = "option " + argument + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        std::string value;
        if (argument == "--help" || argument == "-h") return ParseOutcome::Help;
        if (argument == "--version") return ParseOutcome::Version;
        if (argument == "--headless") {
            if (!flag(options.headless)) return ParseOutcome::Error;
        } else if (argument == "--no-mouse") {
            if (!flag(options.noMouse)) return ParseOutcome::Error;
        } else if (argument == "--mute") {
            if (!flag(options.mute)) return ParseOutcome::Error;
        } else if (argument == "--fullscreen") {
            if (!flag(options.fullscreen)) return ParseOutcome::Error;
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
            int scale = digits ? std::atoi(value.c_str()) : 0;
            if (scale < 1 || scale > 16) {
                error = "--scale needs a whole number from 1 to 16, not '" + value + "'";
                return ParseOutcome::Error;
            }
            options.scale = scale;
        } else if (argument == "--input") {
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
    options.commandLineText.clear();
    for (const std::string& word : words) {
        if (!options.commandLineText.empty()) options.commandLineText += ' ';
        options.commandLineText += word;
    }
    return ParseOutcome::Run;
}

std::string defaultSettingsPath() {
    const char* named = std::getenv("VEXARON_SETTINGS");
    if (named != nullptr && *named != '\0') return named;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config != '\0') return std::string(config) + "/vexaron/vexaron.dat";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config/vexaron/vexaron.dat";
}

}  // namespace vex::hosts
