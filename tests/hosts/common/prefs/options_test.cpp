// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "hosts/common/prefs/options.h"

namespace vex::hosts {
namespace {

// Feeds command lines, given as lists of words, to parseCommandLine and checks what comes back:
// the outcome, the Options filled in and the one-line error. Each case starts from fresh Options
// and an empty error, except the help and version test, which looks only at the outcome. The tests
// cover refusals, exact durations, options mixed with plain words, and words that look like
// options but are not.
ParseOutcome parse(std::vector<std::string> arguments, Options& options, std::string& error) {
    return parseCommandLine(arguments, options, error);
}

TEST(CommandLine, BadOptionsAreRefusedWithOneLine) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // A value is taken from the next word even if it starts with a minus, so "--run-for -1"
    // complains of the number and not of an unknown option. An empty value after the equals sign
    // counts as none.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate (try --help)"},
        {{"-x"}, "unknown option -x (try --help)"},
        {{"--input"}, "option --input needs a value"},
        {{"--headless", "--record"}, "option --record needs a value"},
        {{"--settings="}, "option --settings needs a value"},
        {{"--mute=yes"}, "option --mute takes no value"},
        {{"--run-for", "ten"}, "--run-for needs a number of seconds, not 'ten'"},
        {{"--run-for", "-1"}, "--run-for needs a number of seconds, not '-1'"},
        {{"--run-for", "1e2"}, "--run-for needs a number of seconds, not '1e2'"},
        {{"--clock", "12:60:00"}, "--clock needs HH:MM:SS, not '12:60:00'"},
        {{"--clock", "9:00:00"}, "--clock needs HH:MM:SS, not '9:00:00'"},
        {{"--scale", "0"}, "--scale needs a whole number from 1 to 16, not '0'"},
        {{"--scale", "2.5"}, "--scale needs a whole number from 1 to 16, not '2.5'"},
    };
    for (const Case& c : cases) {
        Options options;
        std::string error;
        EXPECT_EQ(parse(c.arguments, options, error), ParseOutcome::Error) << c.arguments[0];
        EXPECT_EQ(error, c.message);
    }
}

TEST(CommandLine, RunForIsReadExactly) {
    struct Case {
        const char* value;
        platform::GameTime expected;
    };
    // Times are whole nanoseconds, so "0.1" gives 100'000'000 and the ninth decimal of
    // "2.000000007" must survive as the final 7.
    const Case cases[] = {{"10", 10'000'000'000},
                          {"0.1", 100'000'000},
                          {"2.000000007", 2'000'000'007},
                          {"0", 0},
                          {".5", 500'000'000}};
    for (const Case& c : cases) {
        Options options;
        std::string error;
        ASSERT_EQ(parse({"--run-for", c.value}, options, error), ParseOutcome::Run) << error;
        EXPECT_EQ(options.runFor, c.expected) << c.value;
    }
    Options inlineForm;
    std::string error;
    ASSERT_EQ(parse({"--run-for=3"}, inlineForm, error), ParseOutcome::Run);
    EXPECT_EQ(inlineForm.runFor, 3'000'000'000);
}

TEST(CommandLine, OptionsAndTheNumberTogether) {
    Options options;
    std::string error;
    ASSERT_EQ(parse({"--headless", "50", "--dump", "d.txt", "--no-mouse", "--clock", "23:59:58",
                     "--settings", "s.dat", "--scale", "2", "--", "--mute"},
                    options, error),
              ParseOutcome::Run)
        << error;
    // After "--" a word is no longer an option: "--mute" leaves mute off and joins "50" in the
    // text, with one space between.
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.window.mouse, false);
    EXPECT_FALSE(options.window.mute);
    EXPECT_EQ(options.dumpFile, "d.txt");
    // Seconds since midnight: 23 * 3600 + 59 * 60 + 58 = 86398.
    EXPECT_EQ(options.clockStart, 86398);
    EXPECT_EQ(options.settingsFile, "s.dat");
    EXPECT_EQ(options.window.scale, 2);
    EXPECT_EQ(options.commandLineText, "50 --mute");
}

// A minus before a digit or a point starts a number, so "-5" and "-.5" pass through unchanged,
// where "-x" is refused as an unknown option.
TEST(CommandLine, NonNumbersAndNegativesAreTheGamesBusiness) {
    for (const char* word : {"abc", "-5", "-.5", "2.5"}) {
        Options options;
        std::string error;
        ASSERT_EQ(parse({word}, options, error), ParseOutcome::Run) << word << ": " << error;
        EXPECT_EQ(options.commandLineText, word);
    }
}

TEST(CommandLine, HelpAndVersion) {
    Options options;
    std::string error;
    EXPECT_EQ(parse({"--version"}, options, error), ParseOutcome::Version);
    EXPECT_EQ(parse({"--headless", "--help"}, options, error), ParseOutcome::Help);
}

}  // namespace
}  // namespace vex::hosts
