// SPDX-License-Identifier: GPL-3.0-or-later
// The window as it opens, from the remembered settings and this run's command line, and what
// is remembered after the run.
#include "hosts/common/prefs/window_settings.h"

#include <gtest/gtest.h>

namespace vex::hosts {
namespace {

WindowSettings remembered() {
    WindowSettings settings;
    settings.width = 1000;
    settings.height = 750;
    settings.x = 40;
    settings.y = 30;
    settings.volume = 50;
    settings.scaling = ScalingMode::Integer;
    return settings;
}

TEST(WindowSettings, TheCommandLineOverridesOnlyWhatItNames) {
    EXPECT_EQ(withOverrides(remembered(), {}), remembered());
    WindowOverrides overrides;
    overrides.fullscreen = true;
    overrides.scale = 2;
    overrides.volume = 0;
    overrides.mouse = false;
    const WindowSettings opened = withOverrides(remembered(), overrides);
    EXPECT_TRUE(opened.fullscreen);
    EXPECT_EQ(opened.width, 640);
    EXPECT_EQ(opened.height, 480);
    EXPECT_EQ(opened.volume, 0);
    EXPECT_FALSE(opened.mouse);
    EXPECT_EQ(opened.scaling, ScalingMode::Integer);
    EXPECT_EQ(opened.x, 40);
}

// What the command line asked is never remembered; what the player changed in the window is.
TEST(WindowSettings, OnlyThePlayersChangesAreRemembered) {
    WindowOverrides overrides;
    overrides.fullscreen = true;
    overrides.scale = 4;
    overrides.scaling = ScalingMode::Stretch;
    overrides.volume = 20;
    const WindowSettings opened = withOverrides(remembered(), overrides);
    EXPECT_EQ(withPlayersChanges(remembered(), opened, opened), remembered());

    WindowSettings closed = opened;
    closed.fullscreen = false;  // Alt+Enter
    closed.volume = 30;         // F10
    closed.crt = true;          // the CRT look switched on
    closed.mute = true;         // the options menu
    closed.gameSpeed = GameSpeed::Slow;
    std::string error;
    ASSERT_TRUE(closed.keys.bindFromText(Action::Sound, "x", error)) << error;
    ASSERT_TRUE(closed.keys.bindFromText(Action::Fire, "s", error)) << error;
    ASSERT_TRUE(closed.pad.bindFromText(Action::Fire, "y", error)) << error;
    WindowSettings kept = withPlayersChanges(remembered(), opened, closed);
    EXPECT_TRUE(kept.mute);
    EXPECT_EQ(kept.gameSpeed, GameSpeed::Slow);
    EXPECT_EQ(kept.keys.text(Action::Fire), "s");
    EXPECT_EQ(kept.keys.text(Action::Sound), "x");
    EXPECT_EQ(kept.pad.text(Action::Fire), "y");
    EXPECT_FALSE(kept.fullscreen);
    EXPECT_EQ(kept.volume, 30);
    EXPECT_TRUE(kept.crt);
    EXPECT_EQ(kept.width, 1000);
    EXPECT_EQ(kept.scaling, ScalingMode::Integer);

    closed = opened;
    closed.width = 1500;  // resized: both numbers are the new size
    closed.x = 41;        // moved
    kept = withPlayersChanges(remembered(), opened, closed);
    EXPECT_EQ(kept.width, 1500);
    EXPECT_EQ(kept.height, 960);
    EXPECT_EQ(kept.x, 41);
    EXPECT_EQ(kept.y, 30);
    EXPECT_FALSE(kept.fullscreen);
    EXPECT_EQ(kept.volume, 50);
}

// The game reads its busy-loop count from the command line's words: a number the player typed
// there wins over the game speed, and the normal speed adds none.
TEST(WindowSettings, TheGameSpeedIsANumberTheCommandLineOverrides) {
    const struct {
        const char* words;
        GameSpeed speed;
        const char* read;
    } cases[] = {
        {"", GameSpeed::Normal, ""},      {"", GameSpeed::Slow, "1000"},
        {"", GameSpeed::Slowest, "4000"}, {"50", GameSpeed::Slowest, "50"},
        {"0", GameSpeed::Slower, "0"},    {"abc", GameSpeed::Normal, "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(withGameSpeed(c.words, c.speed), c.read) << c.words;
    // Every step is slower than the one before, and than the slowest hardware choice (900).
    int before = 900;
    for (GameSpeed speed : {GameSpeed::Slow, GameSpeed::Slower, GameSpeed::Slowest}) {
        EXPECT_GT(busyLoopCount(speed), before);
        before = busyLoopCount(speed);
    }
}

}  // namespace
}  // namespace vex::hosts
