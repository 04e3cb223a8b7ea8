// SPDX-License-Identifier: GPL-3.0-or-later
// The window's remembered preferences: round trip, unknown keys kept, damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "hosts/common/prefs/host_prefs.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

namespace fs = std::filesystem;

// Checks how the window's preferences are parsed, written, loaded and saved. Some tests hand text
// straight to parseHostPrefs, whose problems start with the line number; others go through real
// files, where the warnings start with the path. Each file test asks for a folder by its own name,
// which is emptied first and lies under one base directory shared by the whole run, so reusing a
// name wipes what was there. Where whole preferences are compared, it is by their serialised text.
fs::path scratch(const std::string& name) {
    static const test::ScratchDir base;
    fs::path dir = base / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// the caller loads it. Earlier content is replaced.
void spill(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

using test::readFile;

TEST(HostPrefs, RoundTripKeepsUnknownKeys) {
    // Mixes uneven spaces, a comment, an empty line, values with an equals sign of their own, and
    // two keys the parser does not know, crt-glow and future.key.
    const std::string text =
        "# mine\n"
        "window-width = 1440\n"
        "  window-height=1080  \n"
        "window-x = -20\n"
        "window-y = 35\n"
        "fullscreen = on\n"
        "\n"
        "volume = 40\n"
        "scaling = square-pixels\n"
        "mouse = off\n"
        "crt = on\n"
        "mute = on\n"
        "pause-on-focus-loss = off\n"
        "game-speed = slower\n"
        "scores-server = http://127.0.0.1:8081\n"
        "player-name =  Zoë = the ace  \n"
        "bind-fire = lctrl, space\n"
        "bind-pad-fire = Y, rt\n"
        "bind-pad-pause = none\n"
        "bind-pad-left = lstick\n"
        "crt-glow = strong\n"
        "future.key = a = b\n";
    std::vector<std::string> problems;
    HostPrefs prefs = parseHostPrefs(text, problems);
    // Unknown keys are not problems; they are carried along silently.
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(prefs.window.width, 1440);
    EXPECT_EQ(prefs.window.height, 1080);
    EXPECT_EQ(prefs.window.x, -20);
    EXPECT_EQ(prefs.window.y, 35);
    EXPECT_TRUE(prefs.window.fullscreen);
    EXPECT_EQ(prefs.window.volume, 40);
    EXPECT_EQ(prefs.window.scaling, ScalingMode::SquarePixels);
    EXPECT_FALSE(prefs.window.mouse);
    EXPECT_TRUE(prefs.window.crt);
    EXPECT_TRUE(prefs.window.mute);
    EXPECT_FALSE(prefs.window.pauseOnFocusLoss);
    EXPECT_EQ(prefs.window.gameSpeed, GameSpeed::Slower);
    EXPECT_EQ(prefs.window.scoresServer, "http://127.0.0.1:8081");
    // Only the first equals sign splits the line, and only the outer spaces are trimmed.
    EXPECT_EQ(prefs.window.playerName, "Zoë = the ace");
    EXPECT_EQ(prefs.window.keys.text(Action::Fire), "lctrl, space");
    // Button names are read in either case and come back in lower case.
    EXPECT_EQ(prefs.window.pad.text(Action::Fire), "y, rt");
    EXPECT_EQ(prefs.window.pad.text(Action::Pause), "none");
    EXPECT_EQ(prefs.window.pad.text(Action::Left), "lstick");
    // The text has no line for this action, so it still has its default button.
    EXPECT_EQ(prefs.window.pad.text(Action::Enter), "start");

    const std::string written = serialiseHostPrefs(prefs);
    EXPECT_NE(written.find("bind-pad-fire = y, rt\n"), std::string::npos);
    // Bindings the text never mentioned are written out too, with none for an action without a
    // button.
    EXPECT_NE(written.find("bind-pad-right = none\n"), std::string::npos);
    EXPECT_NE(written.find("crt-glow = strong\n"), std::string::npos);
    EXPECT_NE(written.find("future.key = a = b\n"), std::string::npos);
    // Written text is a fixed point: reading it and writing it again changes nothing. That the
    // problems stay empty also shows that the writer produces only lines the parser accepts.
    EXPECT_EQ(serialiseHostPrefs(parseHostPrefs(written, problems)), written);
    EXPECT_TRUE(problems.empty());
}

TEST(HostPrefs, DefaultsLeaveThePositionToTheSystem) {
    std::vector<std::string> problems;
    // The defaults make the whole trip through text, so a position that was never set must come
    // back as unset and not as some number.
    HostPrefs prefs = parseHostPrefs(serialiseHostPrefs(HostPrefs{}), problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(prefs.window.x);
    EXPECT_EQ(prefs.window.scaling, ScalingMode::Sharp);
    EXPECT_TRUE(prefs.window.mouse);
    EXPECT_FALSE(prefs.window.crt);
    EXPECT_EQ(prefs.window.volume, 100);
}

// Each bad line stands between two good ones: it is named and skipped, and they still count.
TEST(HostPrefs, ABadLineIsNamedAndSkippedAndTheRestCounts) {
    const fs::path dir = scratch("damaged");
    const fs::path file = dir / "host.conf";
    // Covers a missing equals sign, a missing key, words and units where numbers belong, values
    // out of range or too large for 32 bits, control characters, and unknown key names. Some
    // bindings name real keys and are still refused: s belongs to Sound and start to other pad
    // actions, and no line here moves them away.
    const char* badLines[] = {
        "this is no setting",    "volume = 101",
        "volume = loud",         "window-width = 12",
        "window-height = 600px", "fullscreen = maybe",
        "scaling = blurry",      "= 5",
        "crt = sometimes",       "window-x = 99999999999",
        "mute = perhaps",        "bind-fire = nokey",
        "bind-fire = f1",        "bind-fire = s",
        "game-speed = fast",     "pause-on-focus-loss = 2",
        "player-name = a\x01b",  "scores-server = http://a\x7f",
        "bind-pad-fire = z",     "bind-pad-fire = guide",
        "bind-pad-fire = start", "bind-pad-fire = a b",
    };
    for (const char* bad : badLines) {
        // The bad line is the third, after a comment line, so the number in the warning also shows
        // that comment lines are counted.
        spill(file,
              std::string("window-width = 800\n# note\n") + bad + "\nvolume = 30\ntheme = x\n");
        LoadedHostPrefs loaded = loadHostPrefs(file.string());
        EXPECT_EQ(loaded.prefs.window.width, 800) << bad;
        EXPECT_EQ(loaded.prefs.window.volume, 30) << bad;
        // Only theme is kept as unknown. A known key with a bad value must not end up here, or the
        // next save would write the bad line back.
        ASSERT_EQ(loaded.prefs.unknown.size(), 1u) << bad;
        EXPECT_EQ(loaded.prefs.unknown[0].first, "theme");
        // Bad lines do not forbid a later save over the file.
        EXPECT_TRUE(loaded.mayReplace);
        ASSERT_EQ(loaded.warnings.size(), 1u) << bad;
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix; the other tests use it the same way.
        EXPECT_EQ(loaded.warnings[0].rfind(file.string() + ":3: ", 0), 0u) << loaded.warnings[0];
        EXPECT_EQ(loaded.warnings[0].find('\n'), std::string::npos) << bad;
        // A refused binding leaves the whole set at its defaults, not just the action it named.
        EXPECT_EQ(loaded.prefs.window.keys, KeyBindings()) << bad;
        EXPECT_EQ(loaded.prefs.window.pad, PadBindings()) << bad;
    }
    // A file of nothing but bad lines is told in a few lines, not one for each.
    std::string junk;
    for (int i = 0; i < 500; ++i) junk += "junk\n";
    spill(file, junk);
    // 500 bad lines give four warnings, so the number is capped.
    EXPECT_EQ(loadHostPrefs(file.string()).warnings.size(), 4u);
}

// Bad bindings are weighed after the other lines, but every warning comes in the file's order.
TEST(HostPrefs, WarningsComeInTheOrderOfTheLines) {
    std::vector<std::string> problems;
    parseHostPrefs("bind-fire = nokey\nvolume = loud\nbind-sound = f1\ncrt = maybe\n", problems);
    ASSERT_EQ(problems.size(), 4u);
    for (std::size_t i = 0; i < problems.size(); ++i)
        EXPECT_EQ(problems[i].rfind(std::to_string(i + 1) + ": ", 0), 0u) << problems[i];
}

// Keys may move between actions whatever the order of the lines; a refused line leaves its
// action with today's keys, and an action that lost its keys to a refused line gets them back.
TEST(HostPrefs, BindingsTakeEffectAsOneFile) {
    // The refused lines count from 1 and stand in the order their warnings must come. The pad list
    // has a default, so cases about keys alone can leave it out.
    struct Case {
        const char* lines;
        std::vector<std::pair<Action, const char*>> keys;
        std::vector<int> refusedLines;
        std::vector<std::pair<Action, const char*>> pad = {};
    };
    // By default fire has space and sound has s. The third case swaps them, which works only when
    // the lines are weighed together: taken one by one, fire's line would be refused while sound
    // still held s. In the fourth, left gets z, so right's line is refused and right stays at its
    // defaults.
    const Case cases[] = {
        {"bind-fire = s\nbind-sound = x\n", {{Action::Fire, "s"}, {Action::Sound, "x"}}, {}},
        {"bind-sound = x\nbind-fire = s\n", {{Action::Fire, "s"}, {Action::Sound, "x"}}, {}},
        {"bind-fire = s\nbind-sound = space\n",
         {{Action::Fire, "s"}, {Action::Sound, "space"}},
         {}},
        {"bind-left = a, z\nbind-right = z\n",
         {{Action::Left, "a, z"}, {Action::Right, "right, pad6"}},
         {2}},
        // Sound's line is refused, so it keeps s, and fire may not take it.
        {"bind-sound = f9\nbind-fire = s\n",
         {{Action::Fire, "space"}, {Action::Sound, "s"}},
         {1, 2}},
        {"bind-pause = key:e045\nbind-quit = q, esc\n",
         {{Action::Pause, "pause"}, {Action::Quit, "q, esc"}},
         {}},
        // Start leaves the three actions it had, for fire, which comes first.
        {"bind-pad-fire = start\nbind-pad-enter = y\nbind-pad-one-player = y\n"
         "bind-pad-pause = lb\n",
         {},
         {},
         {{Action::Fire, "start"},
          {Action::Enter, "y"},
          {Action::OnePlayer, "y"},
          {Action::Pause, "lb"}}},
        // Enter's line is refused, so it keeps Start, and fire may not take it.
        {"bind-pad-fire = start\nbind-pad-enter = zz\n",
         {},
         {1, 2},
         {{Action::Fire, "a"}, {Action::Enter, "start"}}},
        // One button stands for actions of different screens, never two of one screen.
        {"bind-pad-two-players = y\nbind-pad-enter = y\nbind-pad-background = y\n",
         {},
         {3},
         {{Action::TwoPlayers, "y"}, {Action::Enter, "y"}, {Action::Background, "none"}}},
        {"bind-pad-left = lb\nbind-left = a\n", {{Action::Left, "a"}}, {}, {{Action::Left, "lb"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const HostPrefs prefs = parseHostPrefs(c.lines, problems);
        for (const auto& [action, text] : c.keys)
            EXPECT_EQ(prefs.window.keys.text(action), text) << c.lines;
        for (const auto& [action, text] : c.pad)
            EXPECT_EQ(prefs.window.pad.text(action), text) << c.lines;
        // Has to be an assert, as the loop below uses the problem's index to look into the refused
        // lines.
        ASSERT_EQ(problems.size(), c.refusedLines.size()) << c.lines;
        for (std::size_t i = 0; i < problems.size(); ++i)
            EXPECT_EQ(problems[i].rfind(std::to_string(c.refusedLines[i]) + ": bind-", 0), 0u)
                << problems[i];
        // Refused bindings are dropped, not passed on as unknown keys.
        EXPECT_TRUE(prefs.unknown.empty());
    }
}

// The good lines and the unknown keys of a file with a bad line survive the next save.
TEST(HostPrefs, SavingAfterABadLineKeepsTheRest) {
    const fs::path file = scratch("resave") / "host.conf";
    // The bad line stands second, so the settings after it must survive as well as the one before.
    spill(file, "window-width = 800\nvolume = loud\nscaling = stretch\ntheme = dark\n");
    HostPrefs prefs = loadHostPrefs(file.string()).prefs;
    prefs.window.volume = 60;
    std::string error;
    ASSERT_TRUE(saveHostPrefs(file.string(), prefs, error)) << error;
    LoadedHostPrefs back = loadHostPrefs(file.string());
    // The saved file holds the new volume in place of the bad one, so nothing is left to warn
    // about.
    EXPECT_TRUE(back.warnings.empty());
    EXPECT_EQ(back.prefs.window.width, 800);
    EXPECT_EQ(back.prefs.window.volume, 60);
    EXPECT_EQ(back.prefs.window.scaling, ScalingMode::Stretch);
    ASSERT_EQ(back.prefs.unknown.size(), 1u);
    EXPECT_EQ(back.prefs.unknown[0], std::make_pair(std::string("theme"), std::string("dark")));
}

// What is not a small regular file is not read, never waited on, and never replaced.
TEST(HostPrefs, OnlyASmallRegularFileIsRead) {
    const fs::path dir = scratch("odd");
    // Opening a fifo for reading normally waits for a writer, and none ever comes here, so a
    // loader that just opened the path would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    {
        std::ofstream big(dir / "big");
        big << "volume = 20\n";
    }
    // Growing the file fills it with zero bytes to one byte over the limit. Its first line is
    // still a good setting, so the comparison with the defaults below shows that nothing of it was
    // used.
    fs::resize_file(dir / "big", kHostPrefsMaxBytes + 1);
    fs::create_directory(dir / "folder");
    for (const fs::path& path :
         {fs::path("/dev/zero"), dir / "fifo", dir / "big", dir / "folder"}) {
        LoadedHostPrefs loaded = loadHostPrefs(path.string());
        // The caller is told not to save here, since that would put a preferences file in place of
        // something else.
        EXPECT_FALSE(loaded.mayReplace) << path;
        EXPECT_EQ(serialiseHostPrefs(loaded.prefs), serialiseHostPrefs(HostPrefs{})) << path;
        ASSERT_EQ(loaded.warnings.size(), 1u) << path;
        EXPECT_EQ(loaded.warnings[0].rfind(path.string() + ": ", 0), 0u) << loaded.warnings[0];
    }
    // At the limit it is still a preferences file.
    fs::resize_file(dir / "big", kHostPrefsMaxBytes);
    // Shrunk by that one byte, the file is read again: the limit itself is allowed, and the first
    // line counts despite the zero bytes after it.
    LoadedHostPrefs atLimit = loadHostPrefs((dir / "big").string());
    EXPECT_TRUE(atLimit.mayReplace);
    EXPECT_EQ(atLimit.prefs.window.volume, 20);
}

TEST(HostPrefs, MissingFileIsQuietlyTheDefaults) {
    // The folder exists but the file does not. That gives no warning, and saving stays allowed so
    // that a first save can create the file.
    LoadedHostPrefs loaded = loadHostPrefs((scratch("missing") / "host.conf").string());
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_TRUE(loaded.mayReplace);
    EXPECT_EQ(loaded.prefs.window.width, 960);
}

TEST(HostPrefs, SaveMakesTheFolderAndLoadsBack) {
    // Only the scratch folder itself exists; the save has to make both levels below it.
    const fs::path file = scratch("save") / "deeper" / "vexaron" / "host.conf";
    HostPrefs prefs;
    prefs.window.volume = 70;
    prefs.window.x = 10;
    prefs.window.y = 20;
    prefs.unknown.emplace_back("theme", "green");
    std::string error;
    ASSERT_TRUE(saveHostPrefs(file.string(), prefs, error)) << error;
    LoadedHostPrefs back = loadHostPrefs(file.string());
    EXPECT_TRUE(back.warnings.empty());
    // Comparing the text covers every setting that is written, the unknown theme key included.
    EXPECT_EQ(serialiseHostPrefs(back.prefs), serialiseHostPrefs(prefs));
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

// Names an attacker could plant beside the file are never written through.
TEST(HostPrefs, SaveNeverFollowsAPlantedName) {
    const fs::path dir = scratch("planted");
    const fs::path file = dir / "host.conf";
    const fs::path victim = dir / "victim";
    spill(victim, "precious\n");
    // A save that opened this name for writing would follow the link and overwrite the victim's
    // text.
    fs::create_symlink(victim, dir / "host.conf.new");
    HostPrefs prefs;
    prefs.window.volume = 40;
    std::string error;
    ASSERT_TRUE(saveHostPrefs(file.string(), prefs, error)) << error;
    EXPECT_EQ(readFile(victim), "precious\n");
    EXPECT_EQ(loadHostPrefs(file.string()).prefs.window.volume, 40);
    // The link itself is left in place too, so the save neither used nor removed it.
    EXPECT_TRUE(fs::is_symlink(dir / "host.conf.new"));
}

TEST(HostPrefs, UnwritablePlaceIsAnErrorLine) {
    // A regular file stands where the folder should be, so the save fails whatever the user's
    // rights; a folder without write permission would not stop root.
    const fs::path blocker = scratch("blocked") / "file";
    spill(blocker, "x");
    std::string error;
    EXPECT_FALSE(saveHostPrefs((blocker / "host.conf").string(), HostPrefs{}, error));
    EXPECT_NE(error.find("cannot save the window preferences"), std::string::npos) << error;
    // The failed save must not have replaced or emptied the file in its way.
    EXPECT_EQ(readFile(blocker), "x");
}

}  // namespace
}  // namespace vex::hosts
