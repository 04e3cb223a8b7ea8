// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game keeps its files and puts its pictures, for every way the environment is set.
#include "hosts/common/files/config_paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "hosts/common/files/screenshot_path.h"
#include "hosts/common/prefs/host_prefs.h"
#include "hosts/common/prefs/options.h"
#include "support/scoped_environment.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

using Environment = test::ScopedEnvironment;
namespace fs = std::filesystem;

// The lookup goes by user id in the password database and does not read HOME, so the answer holds
// whatever a test puts in that variable. An entry that is missing or names no folder gives an
// empty string, which the caller has to check. The text is copied out of storage that a later
// getpwuid may overwrite.
std::string passwordHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST(ConfigPaths, HomeAndXdgConfigHome) {
    const std::string own = passwordHome();
    // An empty home would turn the expected paths below into "/.config/...", so the test stops
    // here.
    ASSERT_FALSE(own.empty()) << "this user has no home in the password database";
    struct Case {
        const char* home;    // nullptr: unset
        const char* config;  // XDG_CONFIG_HOME; nullptr: unset
        std::string settings;
    };
    // An empty XDG_CONFIG_HOME counts as unset, and a slash at the end of either folder is not
    // doubled. An absolute XDG_CONFIG_HOME is enough by itself: the last row has no HOME at all.
    const Case cases[] = {
        {"/home/ann", nullptr, "/home/ann/.config/vexaron/vexaron.dat"},
        {"/home/ann/", "", "/home/ann/.config/vexaron/vexaron.dat"},
        {"/home/ann", "/cfg", "/cfg/vexaron/vexaron.dat"},
        {"/home/ann", "/cfg/", "/cfg/vexaron/vexaron.dat"},
        // A relative XDG path means nothing; it is ignored.
        {"/home/ann", "rel/cfg", "/home/ann/.config/vexaron/vexaron.dat"},
        // No home told: the one the system keeps for this user, never / or the current folder.
        {"", nullptr, own + "/.config/vexaron/vexaron.dat"},
        {"rel/home", nullptr, own + "/.config/vexaron/vexaron.dat"},
        {nullptr, "rel", own + "/.config/vexaron/vexaron.dat"},
        {nullptr, "/cfg", "/cfg/vexaron/vexaron.dat"},
    };
    for (const Case& c : cases) {
        // A null pointer must not be made into a std::string, hence the "(unset)" in its place.
        SCOPED_TRACE(std::string("HOME=") + (c.home ? c.home : "(unset)") +
                     " XDG_CONFIG_HOME=" + (c.config ? c.config : "(unset)"));
        // Each row sets all three variables itself, so neither the caller's shell nor an earlier
        // row decides the result.
        Environment environment;
        environment.set("HOME", c.home);
        environment.set("XDG_CONFIG_HOME", c.config);
        // A settings file named here would win over both folders and hide what the row tests.
        environment.set("VEXARON_SETTINGS", nullptr);
        EXPECT_EQ(defaultSettingsPath(), c.settings);
        // Cutting at the last slash turns "/cfg/vexaron/vexaron.dat" into "/cfg/vexaron". The
        // preferences must lie in that same folder, beside the settings.
        const std::string folder = c.settings.substr(0, c.settings.rfind('/'));
        EXPECT_EQ(configDirectory(), folder);
        EXPECT_EQ(defaultHostPrefsPath(), folder + "/host.conf");
    }
}

TEST(ConfigPaths, SettingsFileNamedInTheEnvironmentWins) {
    Environment environment;
    environment.set("HOME", "/home/ann");
    environment.set("XDG_CONFIG_HOME", "/cfg");
    environment.set("VEXARON_SETTINGS", "/x/own.dat");
    EXPECT_EQ(defaultSettingsPath(), "/x/own.dat");
    // Empty counts as not set, so the path falls back to XDG_CONFIG_HOME, which still comes before
    // HOME.
    environment.set("VEXARON_SETTINGS", "");
    EXPECT_EQ(defaultSettingsPath(), "/cfg/vexaron/vexaron.dat");
}

// Our folders are made with what is missing above them, but a home that is not there is no
// place to start one.
TEST(ConfigPaths, OwnFoldersAreMadeButNeverAMissingHome) {
    const test::ScratchDir scratch;
    fs::create_directories(scratch / "home");
    // Only "home" is created. "gone" is just a name, and no row may bring it into being.
    const std::string home = (scratch / "home").string(), gone = (scratch / "gone").string();
    const struct {
        std::string home;
        std::string folder;
        bool made;
    } cases[] = {
        {home, home + "/.config/vexaron", true},
        {home + "/", home + "/.local/share/vexaron/replays", true},
        {gone, gone + "/.config/vexaron", false},
        {gone + "/", gone + "/.local/share/vexaron/replays", false},
        // A folder named outside a missing home (XDG_CONFIG_HOME) is made as the XDG rules say.
        {gone, (scratch / "xdg" / "vexaron").string(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("HOME=" + c.home + " folder " + c.folder);
        Environment environment;
        environment.set("HOME", c.home.c_str());
        // The problem text is empty on success, so it must agree with what is found on the disk
        // afterwards.
        const std::string problem = makeOwnFolder(c.folder);
        EXPECT_EQ(problem.empty(), c.made) << problem;
        EXPECT_EQ(fs::is_directory(c.folder), c.made);
    }
    // A row could fail and still leave the missing home behind, half made. The checks on the full
    // folder path would not notice that.
    EXPECT_FALSE(fs::exists(gone));
}

TEST(ConfigPaths, PicturesFolderInUserDirs) {
    struct Case {
        const char* text;
        // No value means that the text names no usable folder.
        std::optional<std::string> pictures;
    };
    // The last of two entries wins, spaces before the name are allowed and a slash at the end is
    // dropped. $HOME must be a whole word: $HOMEWORK/x does not become the home followed by
    // "WORK/x".
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
         "/home/ann/Pictures"},
        {"# written by xdg-user-dirs-update\n  XDG_PICTURES_DIR=\"/srv/photos/\"\n", "/srv/photos"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/ann/b"},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},  // relative
        {"XDG_PICTURES_DIR=\"\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", std::nullopt},
        {"#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", std::nullopt},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
        {"", std::nullopt},
    };
    // The home is passed with a slash at its end, yet "$HOME/Pictures" must give
    // "/home/ann/Pictures" with a single one.
    for (const Case& c : cases)
        EXPECT_EQ(picturesDirFromUserDirs(c.text, "/home/ann/"), c.pictures) << c.text;
}

// The steps build on each other: each changes one thing and leaves the rest of the environment as
// the step before set it.
TEST(ConfigPaths, ScreenshotFolderFromTheEnvironmentOrTheDesktopsFile) {
    const test::ScratchDir config;
    test::writeFile(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    Environment environment;
    environment.set("HOME", "/home/ann");
    // The desktop's file is looked for in the config home, so this leads to the one written above
    // and not to the user's own.
    environment.set("XDG_CONFIG_HOME", config.path().c_str());
    environment.set("XDG_PICTURES_DIR", nullptr);
    environment.set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(screenshotDirectory(), "/home/ann/Bilder/vexaron");
    // The file still names Bilder, so this shows that the variable comes first.
    environment.set("XDG_PICTURES_DIR", "/pics");
    EXPECT_EQ(screenshotDirectory(), "/pics/vexaron");
    // A relative value is ignored: the desktop's file tells.
    environment.set("XDG_PICTURES_DIR", "pics");
    EXPECT_EQ(screenshotDirectory(), "/home/ann/Bilder/vexaron");
    // No pictures folder named anywhere: the data home, never the current directory.
    std::filesystem::remove(config / "user-dirs.dirs");
    // XDG_PICTURES_DIR still holds the relative "pics", which is passed over here too. With
    // XDG_DATA_HOME unset, the data home is .local/share under HOME.
    EXPECT_EQ(screenshotDirectory(), "/home/ann/.local/share/vexaron/screenshots");
    environment.set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(screenshotDirectory(), "/data/vexaron/screenshots");
    // A relative data home is ignored in the same way, and the path under HOME comes back.
    environment.set("XDG_DATA_HOME", "data");
    EXPECT_EQ(screenshotDirectory(), "/home/ann/.local/share/vexaron/screenshots");
}

}  // namespace
}  // namespace vex::hosts
