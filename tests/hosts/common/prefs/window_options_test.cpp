// SPDX-License-Identifier: GPL-3.0-or-later
// The window's command-line options, and --help and the manual page told from one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "hosts/common/prefs/options.h"
#include "hosts/common/prefs/pref_table.h"
#include "support/scoped_environment.h"

namespace vex::hosts {
namespace {

// Holds the text shown to the user and the option parser to each other. The option names are cut
// out of the help and manual texts with a regex whose first group is the name, and gathered in a
// set, so order and repeats don't count; each name then goes through the parser. The path tests
// set the environment before they ask for the help text, since its paths follow the variables as
// they are at that call. The last two tests feed the parser word lists and check the outcome, the
// error text and the resulting options.
std::set<std::string> optionsIn(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

TEST(WindowOptions, HelpAndManualListTheSameOptionsAndTheParserTakesThem) {
    // Only a name that starts a line after two spaces counts, so an option merely mentioned inside
    // another's description is not taken for an entry.
    const std::set<std::string> help = optionsIn(usageText(), std::regex("\n  (--[a-z-]+)"));
    // In roff a minus is \- .
    std::string man = manPageText();
    // The literal is the regex \\-, a backslash and a minus, so \-\-volume becomes --volume. This
    // has to come before the search below, which looks for plain minuses.
    man = std::regex_replace(man, std::regex("\\\\-"), "-");
    // Matches a bold name on the line right after .TP, the heading of a tagged paragraph; bold
    // names in running text are left out.
    const std::set<std::string> manual = optionsIn(man, std::regex("\\.TP\n\\\\fB(--[a-z-]+)"));
    EXPECT_EQ(help, manual);
    // Two empty sets are equal too, and the loop below would then check nothing. The floor catches
    // a change of layout that stops both patterns from matching.
    EXPECT_GE(help.size(), 20u);
    for (const std::string& option : help) {
        Options options;
        std::string error;
        // Any value the option may need; what matters is that it is known.
        std::vector<std::string> words{option, "1"};
        if (option == "--clock") words[1] = "12:00:00";
        if (option == "--scaling") words[1] = "sharp";
        const ParseOutcome outcome = parseCommandLine(words, options, error);
        // Any other error passes, for instance a refusal of the value 1. Only a listed name that
        // the parser doesn't know fails here.
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << option << ": " << error;
        (void)outcome;
    }
}

// --help names the files this user's run would use, not the variables they come from.
TEST(WindowOptions, HelpNamesTheRealFiles) {
    test::ScopedEnvironment environment;
    environment.set("HOME", "/home/ann");
    // HOME is set as well, yet the paths expected below lie under this folder: XDG_CONFIG_HOME
    // wins over HOME.
    environment.set("XDG_CONFIG_HOME", "/tmp/xdg-here");
    environment.set("XDG_PICTURES_DIR", "/srv/pics");
    environment.set("VEXARON_SETTINGS", nullptr);
    const std::string help = usageText();
    EXPECT_NE(help.find("  window preferences  /tmp/xdg-here/vexaron/host.conf\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("  settings            /tmp/xdg-here/vexaron/vexaron.dat\n"),
              std::string::npos);
    EXPECT_NE(help.find("  screenshots (F12)   /srv/pics/vexaron\n"), std::string::npos);
    const std::size_t files = help.find("\nfiles:\n");
    ASSERT_NE(files, std::string::npos);
    // The search starts at the files heading, so a dollar sign earlier in the help does no harm,
    // while a $HOME left among the paths fails.
    EXPECT_EQ(help.find('$', files), std::string::npos) << help.substr(files);
    // It ends by saying where to read on: the options menu and the manual page.
    const std::size_t last = help.rfind('\n', help.size() - 2);
    // The search for the last line starts at size() - 2 to step over the closing newline. Without
    // this check a missing newline would make last + 1 wrap to 0 and compare the whole text.
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(help.find("F1 opens the options menu", files), std::string::npos) << help;
    EXPECT_EQ(help.substr(last + 1),
              "The keys of every screen, host.conf and the rest: man vexaron\n");
}

// Every key host.conf takes is named in --help, and every preference in the manual page.
TEST(WindowOptions, HelpAndManualNameEveryPreference) {
    const std::string help = usageText();
    const std::string man = std::regex_replace(manPageText(), std::regex("\\\\-"), "-");
    for (const Pref& pref : prefTable()) {
        // The space or comma before the key and the comma after it keep a key from being found
        // inside a longer one. Even the last preference has its comma, because the bind- entries
        // follow it in the list.
        EXPECT_TRUE(std::regex_search(help, std::regex("[ ,]" + std::string(pref.key) + ",")))
            << pref.key << " not in\n"
            << help;
        if (!pref.help.empty()) {
            EXPECT_NE(man.find(std::string(pref.help)), std::string::npos) << pref.help;
        }
    }
    EXPECT_NE(help.find(" bind-ACTION,"), std::string::npos) << help;
    // This entry closes the list, so a newline follows it and not a comma.
    EXPECT_NE(help.find(" bind-pad-ACTION\n"), std::string::npos) << help;
}

// The paths come from the environment: their control bytes are shown escaped, as in every
// message, and never reach the terminal or start a line of their own.
TEST(WindowOptions, HelpShowsThePathsControlBytesEscaped) {
    // Each control byte turns into four visible characters: ESC becomes \x1b and a newline \x0a.
    // The last case is UTF-8, whose bytes lie above 0x7f, and must come through unchanged.
    const struct {
        const char* variable;
        const char* value;
        const char* shown;
    } cases[] = {
        {"HOME", "/home/\x1b[2Jann", "/home/\\x1b[2Jann/.config/vexaron/host.conf"},
        {"HOME", "/home/\x1b]0;title\x07x", "/home/\\x1b]0;title\\x07x/.config"},
        {"VEXARON_SETTINGS", "/tmp/a\nsettings            /etc/passwd",
         "/tmp/a\\x0asettings            /etc/passwd\n"},
        {"VEXARON_SETTINGS", "/tmp/\xc3\xa9t\xc3\xa9.dat", "/tmp/\xc3\xa9t\xc3\xa9.dat\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        test::ScopedEnvironment environment;
        environment.set("HOME", "/home/ann");
        environment.set("XDG_CONFIG_HOME", nullptr);
        environment.set("XDG_PICTURES_DIR", nullptr);
        environment.set("VEXARON_SETTINGS", nullptr);
        // Taken before the case's own variable is set, as the measure for the line count below: a
        // newline let through from a path would make the second text one line longer.
        const std::string plain = usageText();
        environment.set(c.variable, c.value);
        const std::string help = usageText();
        EXPECT_NE(help.find(c.shown), std::string::npos) << help;
        EXPECT_EQ(std::count(help.begin(), help.end(), '\n'),
                  std::count(plain.begin(), plain.end(), '\n'))
            << help;
        // The byte is unsigned because a plain char may be signed; 0xc3 would then be negative and
        // fail the test against 0x20.
        for (unsigned char byte : help)
            EXPECT_TRUE(byte >= 0x20 || byte == '\n') << "control byte " << int(byte);
    }
}

TEST(WindowOptions, ValuesAndTheirErrors) {
    struct Case {
        std::vector<std::string> words;
        const char* error;  // empty when accepted
    };
    // The volumes try both ends of the range and the first number past it. In the -5 case the word
    // after --volume is taken as its value although it starts with a minus, so the error speaks of
    // the number and not of an unknown option.
    const Case cases[] = {
        {{"--scaling", "integer"}, ""},
        {{"--scaling", "blurry"},
         "--scaling needs sharp, integer, stretch or square-pixels, not 'blurry'"},
        {{"--volume", "0"}, ""},
        {{"--volume", "100"}, ""},
        {{"--volume", "101"}, "--volume needs a whole number from 0 to 100, not '101'"},
        {{"--volume", "-5"}, "--volume needs a whole number from 0 to 100, not '-5'"},
        {{"--windowed=yes"}, "option --windowed takes no value"},
    };
    for (const Case& c : cases) {
        Options options;
        std::string error;
        const ParseOutcome outcome = parseCommandLine(c.words, options, error);
        if (*c.error == '\0') {
            EXPECT_EQ(outcome, ParseOutcome::Run) << c.words[0] << " " << error;
        } else {
            EXPECT_EQ(outcome, ParseOutcome::Error) << c.words[0];
            // The whole message is compared, so a change of wording in the parser has to be made
            // here too.
            EXPECT_EQ(error, c.error);
        }
    }
}

// The two pairs end in opposite states, fullscreen off and mouse on, so a parser that favoured
// either on or off whatever the order would fail one of them.
TEST(WindowOptions, TheLastOfOpposingFlagsWins) {
    Options options;
    std::string error;
    ASSERT_EQ(parseCommandLine({"--fullscreen", "--windowed", "--no-mouse", "--mouse", "--scaling",
                                "stretch", "--volume", "30", "--scale", "2"},
                               options, error),
              ParseOutcome::Run)
        << error;
    EXPECT_EQ(options.window.fullscreen, false);
    EXPECT_EQ(options.window.mouse, true);
    EXPECT_EQ(options.window.scaling, ScalingMode::Stretch);
    EXPECT_EQ(options.window.volume, 30);
    EXPECT_EQ(options.window.scale, 2);
}

}  // namespace
}  // namespace vex::hosts
