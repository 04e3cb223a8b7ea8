// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <string>
#include <vector>

#include "game/settings/settings_file.h"
#include "support/end_to_end_fixture.h"

namespace vex::test::e2e {
namespace {

// Drives the program with timed key and mouse scripts and checks what it leaves behind: screen
// dumps, exit status, error text, the settings file and the tone log. Most tests first write a
// settings record, because without a usable one the program opens its hardware menu. Dump times in
// a script must fall while the wanted screen is up, so moving one event can mean moving those
// after it. Text screens are checked by cell and attribute, graphics screens by looking for text
// at a row and column.
int attributeForeground(int attr) {
    return attr & 0x0F;
}
// The mask takes three bits and leaves out bit 7, which text modes can use for blinking. Attribute
// 0x47 gives background 4 here and foreground 7 above.
int attributeBackground(int attr) {
    return (attr >> 4) & 0x07;
}

TEST_F(EndToEndTest, FreshSettingsFileOpensTheMenuAndStoresTheChoice) {
    // No settings are written first, so the menu opens. After the tap up has wrapped to item 9,
    // the five taps down go through items 1, 2, 3 and 4 to 5, whose choice is stored as \" 1m\"
    // below.
    const RunResult r =
        run("0.5 dump menu.txt\n"
            "1.0 tap up\n"
            "1.3 dump wrapped.txt\n"
            "1.5 tap down\n"
            "1.7 tap down\n1.9 tap down\n2.1 tap down\n2.3 tap down\n"
            "2.6 tap enter\n"
            "3.0 dump title.txt\n"
            "3.5 tap esc\n");
    EXPECT_EQ(r.exitStatus, 0) << r.errorText;

    const Dump menu = dump("menu.txt");
    ASSERT_TRUE(menu.text);
    EXPECT_EQ(menu.at(7, 42, 23), U" HARDWARE CONFIGURATION");
    // Background 4 marks the selected item and 7 the others. Item 1 stands on row 9 and item 9 on
    // row 17, so the same two cells tell where the selection went.
    EXPECT_EQ(attributeBackground(menu.attribute(9, 45)), 4);
    const Dump wrapped = dump("wrapped.txt");
    ASSERT_TRUE(wrapped.text);
    EXPECT_EQ(attributeBackground(wrapped.attribute(9, 45)), 7);
    EXPECT_EQ(attributeBackground(wrapped.attribute(17, 45)), 4) << "up from item 1 goes to 9";
    const Dump title = dump("title.txt");
    ASSERT_TRUE(title.text);
    // Columns 40 to 66 take in the whole heading that stood at 42 to 64, so leftovers of the menu
    // would show here.
    EXPECT_EQ(title.at(7, 40, 27), std::u32string(27, U' ')) << "the menu left nothing behind";

    const std::string all = readFile(settings_);
    // The header takes bytes 1 to 54 and the fields checked below reach byte 73. A shorter file
    // stops the test here, before they are read.
    ASSERT_GE(all.size(), 73u);
    EXPECT_EQ(all.substr(0, 54), settingsHeaderLine());
    // Blanked at start-up; the run's end may write the high score 0 back into 55 to 60.
    const std::string field = settingsBytes(55, 60);
    EXPECT_TRUE(field == "      " || field == "     0") << "'" << field << "'";
    EXPECT_EQ(settingsBytes(61, 64), "    ");
    EXPECT_EQ(settingsBytes(71, 73), " 1m");
}

TEST_F(EndToEndTest, TitleScreenCellsAndAttributes) {
    writeSettings(record("      ", " 1m"));
    const RunResult r = run("0.5 dump title.txt\n1.0 tap esc\n");
    EXPECT_EQ(r.exitStatus, 0) << r.errorText;
    const Dump d = dump("title.txt");
    ASSERT_TRUE(d.text);
    EXPECT_EQ(d.at(1, 77, 3), U"4.0");
    EXPECT_EQ(d.at(2, 26, 30), U"╔" + std::u32string(28, U'═') + U"╗");
    EXPECT_EQ(d.at(3, 26, 30), U"║       V E X A R O N        ║");
    EXPECT_EQ(d.at(4, 26, 30), U"╚" + std::u32string(28, U'═') + U"╝");
    EXPECT_EQ(d.at(10, 4, 74),
              U"Press the S key on this screen to select the graphics adapter being used. ");
    EXPECT_EQ(d.at(17, 4, 74),
              U"game at any time with the ESC key.  Use the S key to toggle sound effects.");
    EXPECT_EQ(d.at(25, 20, 45), U" Press any key or mouse button to start game ");
    // These cells are the box's corner, title and right edge, then both ends of the prompt: 45
    // characters from column 20 end at 64.
    const std::pair<int, int> greyOnRed[] = {{2, 26}, {3, 40}, {4, 55}, {25, 20}, {25, 64}};
    for (auto [row, column] : greyOnRed) {
        EXPECT_EQ(attributeForeground(d.attribute(row, column)), 7) << row << "," << column;
        EXPECT_EQ(attributeBackground(d.attribute(row, column)), 4) << row << "," << column;
    }
    // Columns 56 and 65 lie just right of the box and the prompt, so a red area one cell too wide
    // fails here.
    const std::pair<int, int> greyOnBlue[] = {{1, 77},  {1, 1},   {10, 4},
                                              {24, 40}, {25, 65}, {3, 56}};
    for (auto [row, column] : greyOnBlue) {
        EXPECT_EQ(attributeForeground(d.attribute(row, column)), 7) << row << "," << column;
        EXPECT_EQ(attributeBackground(d.attribute(row, column)), 1) << row << "," << column;
    }
}

TEST_F(EndToEndTest, EscInTheMenuKeepsTheEarlierChoice) {
    writeSettings(record("  1500", " 2f"));
    const std::string before = readFile(settings_);
    // Two taps down move the selection off the stored choice before Esc. A menu that saved on Esc
    // would therefore change the file, which is compared byte for byte.
    const RunResult r = run("0.5 tap s\n1.0 tap down\n1.2 tap down\n1.5 tap esc\n2.0 tap esc\n");
    EXPECT_EQ(r.exitStatus, 0) << r.errorText;
    EXPECT_EQ(readFile(settings_), before);
}

TEST_F(EndToEndTest, AttractScreenThenTheSilentDemoGame) {
    writeSettings(record("      ", " 1m"));
    std::string script = "1.0 tap x\n3.0 dump attract.txt\n";
    // The demo's start is known only within a range, so the script dumps the screen at every whole
    // second from 20 to 40 and the loop below finds the change. The run lasts until 41 so that the
    // last dump is made.
    for (int t = 20; t <= 40; ++t)
        script += std::to_string(t) + ".0 dump d" + std::to_string(t) + ".txt\n";
    const RunResult r = run(script, {"--run-for", "41", "--tone-log", path("tones.csv").string()});
    EXPECT_EQ(r.exitStatus, 0) << r.errorText;

    const Dump a = dump("attract.txt");
    ASSERT_FALSE(a.text);
    EXPECT_EQ(a.mode, "ega");
    // EGA colours: labels 2, high score 4, table 2, prompt 13, quit hint 12, title 14.
    EXPECT_TRUE(dumpShows(a, 1, 1, "SCORE=", 2));
    EXPECT_TRUE(dumpShows(a, 1, 29, "SCORE=", 2));
    EXPECT_TRUE(dumpShows(a, 1, 15, "HIGH=", 4));
    EXPECT_TRUE(dumpShows(a, 12, 18, "=? MYSTERY", 2));
    EXPECT_TRUE(dumpShows(a, 18, 18, "=10 POINTS", 2));
    EXPECT_TRUE(dumpShows(a, 22, 7, "PPRESS (1) OR (2) PLAYERS", 13));
    EXPECT_TRUE(dumpShows(a, 24, 14, "ESC TO QUIT", 12));
    EXPECT_TRUE(dumpShows(a, 8, 18, "VEXARO", 14));
    // VEXARO fills columns 18 to 23, which puts the missing N at 24.
    EXPECT_FALSE(dumpShows(a, 8, 24, "N", 14)) << "the last letter starts upside down";

    // The demo game begins when the playfield is cleared of the points table.
    int demoStart = 0;
    // The search stops at the first dump without the points table. Until then the prompt must read
    // with a blank in column 7, where the dump at 3 s had an extra P.
    for (int t = 20; t <= 40 && demoStart == 0; ++t) {
        const Dump d = dump("d" + std::to_string(t) + ".txt");
        if (!dumpShows(d, 18, 18, "=10 POINTS", 2)) {
            demoStart = t;
        } else {
            EXPECT_TRUE(dumpShows(d, 22, 7, " PRESS", 13)) << "at " << t;
        }
    }
    // If no dump showed the demo, demoStart is still 0 and this check fails.
    EXPECT_GE(demoStart, 28) << "the waits alone take about 27 s after the title";
    EXPECT_LE(demoStart, 37);
    // The script makes no dump before d20.txt, so a start at 20, or none found, has no earlier
    // screen to look at.
    if (demoStart > 20) {
        const Dump last = dump("d" + std::to_string(demoStart - 1) + ".txt");
        EXPECT_TRUE(dumpShows(last, 8, 18, "VEXARON", 14)) << "the title is whole again";
    }
    // Neither the attract screen nor the demo game makes a sound.
    const std::string tones = readFile(path("tones.csv"));
    // The one newline ends the log's header line; a requested tone would add another line.
    EXPECT_EQ(std::count(tones.begin(), tones.end(), '\n'), 1) << tones.substr(0, 300);
}

struct StartCase {
    const char* name;
    const char* input;
    bool twoPlayers;
};

TEST_F(EndToEndTest, StartingAGameWithKeysOrTheMouse) {
    const std::vector<StartCase> cases = {
        {"key 1", "4.0 tap 1\n", false},
        {"key 2", "4.0 tap 2\n", true},
        {"left button", "4.0 mouse-down left\n4.3 mouse-up left\n", false},
        {"right button", "4.0 mouse-down right\n4.3 mouse-up right\n", true},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(record("      ", " 1m"));
        const RunResult r = run(std::string("1.0 tap x\n") + c.input + "5.5 dump game.txt\n",
                                {"--run-for", "6", "--tone-log", path("tones.csv").string()});
        EXPECT_EQ(r.exitStatus, 0) << r.errorText;
        const Dump d = dump("game.txt");
        ASSERT_FALSE(d.text);
        EXPECT_FALSE(dumpShows(d, 18, 18, "=10 POINTS", 2)) << "the game has begun";
        // The text must be there for two players and absent for one, so a button that starts the
        // wrong kind of game fails either way.
        EXPECT_EQ(dumpShows(d, 11, 12, "Ready Player One", -1), c.twoPlayers);
    }
}

// A click the game has not read when the next screen is ready goes with the unread keys: one
// made while GAME OVER shows, or during the demo game (which reads no mouse), changes nothing on
// the attract screen that follows: its screen and tones are those of the run without it.
TEST_F(EndToEndTest, AClickLeftUnreadStartsNoGameOnTheNextScreen) {
    // The click is kept apart from the rest of the script so that it can be left out. dumpAt is a
    // time in seconds, late enough for the attract screen to have followed.
    struct Case {
        const char* name;
        std::string before, click, after;
        int dumpAt;
    };
    const Case cases[] = {
        {"game over", "1.0 tap x\n4.0 tap 1\n6.0 tap esc\n",
         "6.5 mouse-down left\n6.6 mouse-up left\n", "", 16},
        {"demo game", "1.0 tap x\n", "34.5 mouse-down left\n34.6 mouse-up left\n", "", 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen[2], heard[2];
        // The first pass runs without the click and is the reference; the second adds it and
        // changes nothing else. Settings are written anew for both, so that a score stored by the
        // first cannot alter the second. Both runs write the same file names, so the contents are
        // read into memory before the next run replaces them.
        for (int clicked = 0; clicked < 2; ++clicked) {
            writeSettings(record("      ", " 1m"));
            const std::string script = c.before + (clicked ? c.click : "") + c.after +
                                       std::to_string(c.dumpAt) + " dump screen.txt\n";
            const RunResult r = run(script, {"--run-for", std::to_string(c.dumpAt + 1),
                                             "--tone-log", path("tones.csv").string()});
            ASSERT_EQ(r.exitStatus, 0) << r.errorText;
            seen[clicked] = readFile(path("screen.txt"));
            heard[clicked] = readFile(path("tones.csv"));
        }
        // Two missing dumps would compare equal, so the reference must hold something.
        ASSERT_FALSE(seen[0].empty());
        EXPECT_TRUE(seen[1] == seen[0]) << "the click changed the screen";
        EXPECT_EQ(heard[1], heard[0]);
    }
}

// The last two fields are the background numbers expected after the first and the second press of
// B.
struct BackgroundCase {
    const char* adapterSpeed;
    const char* mode;
    int afterOne, afterTwo;
};

TEST_F(EndToEndTest, BCyclesTheBackgroundOnEgaOnly) {
    // On EGA the number goes from 1 to 2 with the two presses; on VGA it stays 0. The script sends
    // b and then B, so both cases of the letter have to work.
    const std::vector<BackgroundCase> cases = {{" 1m", "ega", 1, 2}, {" 2m", "vga", 0, 0}};
    for (const BackgroundCase& c : cases) {
        SCOPED_TRACE(c.mode);
        writeSettings(record("      ", c.adapterSpeed));
        const RunResult r = run(
            "1.0 tap x\n3.0 tap b\n3.5 dump one.txt\n4.0 tap B\n4.5 dump two.txt\n5.0 tap esc\n");
        EXPECT_EQ(r.exitStatus, 0) << r.errorText;
        const Dump one = dump("one.txt"), two = dump("two.txt");
        EXPECT_EQ(one.mode, c.mode);
        EXPECT_EQ(one.background, c.afterOne);
        EXPECT_EQ(two.background, c.afterTwo);
    }
}

// atoi skips leading spaces and gives 0 when no digits follow, so \"  1500\" reads as 1500 and a
// blank field as 0, the same as no high score.
int storedHighScore(const std::string& field) {
    return std::atoi(field.c_str());
}

TEST_F(EndToEndTest, AFinishedGameStoresTheHighScoreAndTheNextRunReadsIt) {
    writeSettings(record("      ", " 1m"));
    // The first Esc, at 40 s, ends the game and the second leaves the attract screen after it, so
    // this run closes by the ordinary way out.
    const RunResult first =
        run(shootingGame(40) + "40.0 tap esc\n46.0 tap esc\n", {"--run-for", "60"});
    EXPECT_EQ(first.exitStatus, 0) << first.errorText;
    const std::string field = settingsBytes(55, 60);
    const int high = storedHighScore(field);
    ASSERT_GT(high, 0) << "field '" << field << "'";
    // The number must be right-aligned in six characters: 1500 has four digits and so gets two
    // spaces in front.
    EXPECT_EQ(field, std::string(6 - std::to_string(high).size(), ' ') + std::to_string(high));

    // No settings are written between the runs, so this one can know the score only from the file
    // the first left. It is looked for at column 20, straight after the five characters of HIGH=
    // at 15.
    const RunResult second = run("1.0 tap x\n3.0 dump attract.txt\n3.5 tap esc\n");
    EXPECT_EQ(second.exitStatus, 0) << second.errorText;
    EXPECT_TRUE(dumpShows(dump("attract.txt"), 1, 20, field, 4)) << "high score " << high;
}

TEST_F(EndToEndTest, HighScoreIsWrittenRightAligned) {
    // Read as 1500 though stored left-aligned; the game's end writes it back its own way.
    writeSettings(record("1500  ", " 1m"));
    const RunResult r = run("1.0 tap x\n4.0 tap 1\n6.0 tap esc\n12.0 tap esc\n");
    EXPECT_EQ(r.exitStatus, 0) << r.errorText;
    EXPECT_EQ(settingsBytes(55, 60), "  1500");
    EXPECT_EQ(settingsBytes(71, 73), " 1m");
}

TEST_F(EndToEndTest, EndingTheRunMidGameKeepsANewHighScore) {
    writeSettings(record("      ", " 1m"));
    // The quit event comes while the game is still on, with no Esc to finish it, so the score has
    // to be stored by the end of the run itself.
    const RunResult r = run(shootingGame(40) + "40.0 quit\n");
    EXPECT_EQ(r.exitStatus, 0) << r.errorText;
    EXPECT_GT(storedHighScore(settingsBytes(55, 60)), 0) << "'" << settingsBytes(55, 60) << "'";
}

TEST_F(EndToEndTest, DefaultSettingsPathFollowsTheEnvironment) {
    const fs::path named = path("named.dat");
    writeFile(path("input.txt"), "0.5 tap enter\n1.0 tap esc\n");
    // runGame is called directly, without a --settings argument, so that the environment variable
    // decides which file is used.
    const RunResult r = runGame({{"--headless", "--input", path("input.txt").string()},
                                 {{"VEXARON_SETTINGS", named.string()}},
                                 dir_,
                                 false});
    EXPECT_EQ(r.exitStatus, 0) << r.errorText;
    const std::string bytes = readFile(named);
    ASSERT_GE(bytes.size(), 73u);
    // Offset 70 counts from 0 and is byte 71 in the terms of settingsBytes. Enter without moving
    // takes item 1, stored as \" 0s\".
    EXPECT_EQ(bytes.substr(70, 3), " 0s");
}

// Our own config folder is made when missing; the folder of a file the user named never is.
TEST_F(EndToEndTest, OnlyTheDefaultSettingsFolderIsMade) {
    writeFile(path("input.txt"), "0.5 tap enter\n1.0 tap esc\n");
    // Both folder variables point inside the test's own directory, so the user's real
    // configuration is neither read nor written.
    const auto runWith = [&](const std::string& named) {
        return runGame({{"--headless", "--input", path("input.txt").string()},
                        {{"VEXARON_SETTINGS", named},
                         {"XDG_CONFIG_HOME", path("config").string()},
                         {"HOME", path("home").string()}},
                        dir_,
                        false});
    };
    const RunResult byDefault = runWith("");
    EXPECT_EQ(byDefault.exitStatus, 0) << byDefault.errorText;
    EXPECT_EQ(byDefault.errorText, "");
    // The test does not make the config folder itself, so a header read from there shows that the
    // program made the folder and then the file.
    EXPECT_EQ(readFile(path("config") / "vexaron" / "vexaron.dat").substr(0, 54),
              settingsHeaderLine());

    const fs::path named = path("nowhere") / "vexaron.dat";
    const RunResult misnamed = runWith(named.string());
    EXPECT_EQ(misnamed.exitStatus, 0) << misnamed.errorText;
    // A file that cannot be stored is a warning and not a failure: the status stays 0 and one line
    // names the path the user gave.
    EXPECT_EQ(misnamed.errorLines(), 1) << misnamed.errorText;
    EXPECT_NE(misnamed.errorText.find(named.string()), std::string::npos) << misnamed.errorText;
    EXPECT_FALSE(fs::exists(path("nowhere")));

    // A home that is not there (a system user's /nonexistent) is never made for our folder.
    const RunResult homeless = runGame(
        {{"--headless", "--input", path("input.txt").string()},
         {{"VEXARON_SETTINGS", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", path("gone").string()}},
         dir_,
         false});
    EXPECT_EQ(homeless.exitStatus, 0) << homeless.errorText;
    // The missing home gets the same treatment as the misnamed file: one line of warning, status 0
    // and no folder made.
    EXPECT_EQ(homeless.errorLines(), 1) << homeless.errorText;
    EXPECT_FALSE(fs::exists(path("gone")));
}

// prepare builds the obstacle inside the running test's directory and returns the path to pass as
// --settings. It is called in the loop, so each obstacle is made just before its own run.
struct UnusableCase {
    const char* name;
    std::function<fs::path(EndToEndTest&)> prepare;
};

TEST_F(EndToEndTest, UnusableSettingsFileWarnsAndRunsWithoutPersistence) {
    const std::vector<UnusableCase> cases = {
        {"a directory in its place",
         [](EndToEndTest& t) {
             fs::create_directories(t.path("dir.dat"));
             return t.path("dir.dat");
         }},
        {"a file in place of its directory",
         [](EndToEndTest& t) {
             // With a plain file where the parent folder should be, the path can be neither opened
             // nor created.
             writeFile(t.path("plain"), "not a directory");
             return t.path("plain") / "vexaron.dat";
         }},
    };
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path where = c.prepare(*this);
        const RunResult r = run("0.5 dump menu.txt\n1.0 tap enter\n1.5 tap esc\n",
                                {"--settings", where.string()}, false);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(std::count(r.errorText.begin(), r.errorText.end(), '\n'), 1) << r.errorText;
        EXPECT_NE(r.errorText.find(where.string()), std::string::npos) << r.errorText;
        const Dump menu = dump("menu.txt");
        // The menu shows that the program went on as with a fresh file, although its choice cannot
        // be kept.
        ASSERT_TRUE(menu.text);
        EXPECT_EQ(menu.at(7, 42, 23), U" HARDWARE CONFIGURATION");
        // Nothing was written anywhere.
        if (fs::is_directory(where)) {
            // This applies to the first case, where a file written inside the directory would be
            // the sign of a stray write.
            EXPECT_TRUE(fs::is_empty(where));
        }
        // The plain file is made by the second case, so during the first there is nothing to
        // compare.
        if (fs::exists(path("plain"))) {
            EXPECT_EQ(readFile(path("plain")), "not a directory");
        }
    }
}

}  // namespace
}  // namespace vex::test::e2e
