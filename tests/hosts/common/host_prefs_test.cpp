// The window's remembered preferences: round trip, unknown keys kept, damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hosts/common/host_prefs.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, under one base that is made at the first call and
// kept until the program ends. Two tests using the same name would wipe each other's files.
fs::path scratch(const std::string& name) {
    static const test::ScratchDir base;
    fs::path dir = base / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The stream is a temporary, so the file is closed and complete when the statement ends. An
// earlier text is replaced, and the folder has to exist already.
void spill(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

TEST(HostPrefs, RoundTripKeepsUnknownKeys) {
    // Spaces around the key, the equals sign and the value are optional. Only the first equals
    // sign divides a line, so the last one has the key future.key and the value "a = b".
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
        "crt-glow = strong\n"
        "future.key = a = b\n";
    std::string error;
    auto prefs = parseHostPrefs(text, error);
    ASSERT_TRUE(prefs) << error;
    EXPECT_EQ(prefs->windowWidth, 1440);
    EXPECT_EQ(prefs->windowHeight, 1080);
    EXPECT_EQ(prefs->windowX, -20);
    EXPECT_EQ(prefs->windowY, 35);
    EXPECT_TRUE(prefs->fullscreen);
    EXPECT_EQ(prefs->volume, 40);
    EXPECT_EQ(prefs->scaling, ScalingMode::SquarePixels);
    EXPECT_FALSE(prefs->mouse);

    const std::string written = serialiseHostPrefs(*prefs);
    // Keys the program does not know are carried along and written back.
    EXPECT_NE(written.find("crt-glow = strong\n"), std::string::npos);
    EXPECT_NE(written.find("future.key = a = b\n"), std::string::npos);
    auto again = parseHostPrefs(written, error);
    ASSERT_TRUE(again) << error;
    // The first text is not compared, since its spacing need not survive. What was written once
    // must come out the same the second time.
    EXPECT_EQ(serialiseHostPrefs(*again), written);
}

TEST(HostPrefs, DefaultsLeaveThePositionToTheSystem) {
    std::string error;
    auto prefs = parseHostPrefs(serialiseHostPrefs(HostPrefs{}), error);
    ASSERT_TRUE(prefs) << error;
    // An unset position has to stay unset through the text and not turn into 0.
    EXPECT_FALSE(prefs->windowX);
    EXPECT_EQ(prefs->scaling, ScalingMode::Sharp);
    EXPECT_TRUE(prefs->mouse);
    EXPECT_EQ(prefs->volume, 100);
}

TEST(HostPrefs, ADamagedFileGivesDefaultsAndOneWarning) {
    const fs::path dir = scratch("damaged");
    // The first text has a good width before the bad line, and that width must be dropped too. The
    // others each break one rule: 101 is just over the full volume of 100, "600px" has letters
    // after the number, and 99999999999 does not fit in 32 bits.
    const char* damaged[] = {
        "window-width = 800\nthis is no setting\n",
        "volume = 101\n",
        "volume = loud\n",
        "window-width = 12\n",
        "window-height = 600px\n",
        "fullscreen = maybe\n",
        "scaling = blurry\n",
        "= 5\n",
        "window-x = 99999999999\n",
    };
    for (const char* text : damaged) {
        spill(dir / "host.conf", text);
        std::string warning;
        HostPrefs prefs = loadHostPrefs((dir / "host.conf").string(), warning);
        // Comparing the written forms checks all the settings at once.
        EXPECT_EQ(serialiseHostPrefs(prefs), serialiseHostPrefs(HostPrefs{})) << text;
        EXPECT_NE(warning.find((dir / "host.conf").string()), std::string::npos) << text;
        EXPECT_NE(warning.find("using the defaults"), std::string::npos) << text;
        // The warning has to fit on one line, even for a text with several.
        EXPECT_EQ(warning.find('\n'), std::string::npos) << text;
    }
}

TEST(HostPrefs, MissingFileIsQuietlyTheDefaults) {
    // The old text shows that loading clears the warning and does not merely leave it alone.
    std::string warning = "stale";
    HostPrefs prefs = loadHostPrefs((scratch("missing") / "host.conf").string(), warning);
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(prefs.windowWidth, 960);
}

TEST(HostPrefs, SaveMakesTheFolderAndLoadsBack) {
    // Neither "deeper" nor "vexaron" exists yet, so saving has to make both.
    const fs::path file = scratch("save") / "deeper" / "vexaron" / "host.conf";
    HostPrefs prefs;
    prefs.volume = 70;
    prefs.windowX = 10;
    prefs.windowY = 20;
    prefs.unknown.emplace_back("theme", "green");
    std::string error;
    ASSERT_TRUE(saveHostPrefs(file.string(), prefs, error)) << error;
    std::string warning;
    HostPrefs back = loadHostPrefs(file.string(), warning);
    EXPECT_TRUE(warning.empty()) << warning;
    EXPECT_EQ(serialiseHostPrefs(back), serialiseHostPrefs(prefs));
    // No file with the added ending may be left beside the saved one.
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

TEST(HostPrefs, UnwritablePlaceIsAnErrorLine) {
    // A regular file stands where the folder should be. Nothing can be created below it, even by a
    // user whom file permissions do not stop.
    const fs::path blocker = scratch("blocked") / "file";
    spill(blocker, "x");
    std::string error;
    EXPECT_FALSE(saveHostPrefs((blocker / "host.conf").string(), HostPrefs{}, error));
    EXPECT_NE(error.find("cannot save the window preferences"), std::string::npos) << error;
}

TEST(HostPrefs, PathFollowsXdgConfigHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may change or free what getenv pointed to. Afterwards the
    // pointer only tells whether the variable was set.
    const std::string keep = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(defaultHostPrefsPath(), "/tmp/cfg/vexaron/host.conf");
    // Empty is treated like unset, so the path goes back to .config under HOME.
    setenv("XDG_CONFIG_HOME", "", 1);
    const char* home = std::getenv("HOME");
    // Without HOME there is no expected path to build, and a null pointer must not reach
    // std::string.
    if (home != nullptr) {
        EXPECT_EQ(defaultHostPrefsPath(), std::string(home) + "/.config/vexaron/host.conf");
    }
    // The environment belongs to the whole process, so later tests would see the change. A
    // variable that was unset is removed again, not left empty.
    if (saved != nullptr)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vex::hosts
