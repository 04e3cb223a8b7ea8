// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu over the picture: the game stands still while it is open, each entry
// changes its setting, and what the player changed there is what host.conf keeps.
#include "hosts/common/prefs/options_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/prefs/host_prefs.h"
#include "support/fake_sync_window.h"

namespace vex::hosts {
namespace {

using test::kMs;

bool shows(const OptionsMenu& menu, const WindowSettings& settings, const std::string& text) {
    for (const auto& line : menu.lines(settings))
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

void pressAll(OptionsMenu& menu, WindowSettings& settings, std::vector<MenuKey> keys) {
    for (MenuKey key : keys) menu.press(key, settings);
}

TEST(OptionsMenu, OpenTheGameStandsStillAndOwesNoneOfItsTime) {
    HostSync sync;
    OptionsMenu menu(sync);
    WindowSettings settings;
    test::FakeSyncWindow window;
    std::vector<platform::GameTime> seen;
    sync.sync(window, 0);
    const std::int64_t before = sync.wallOffset();
    window.onEvents = [&](int call, platform::GameTime now) {
        seen.push_back(now);
        if (call == 1) menu.open();
        if (call == 5) sync.setPaused(PauseReason::Focus, true);
        // Coming back to the window does not close the menu or resume the game.
        if (call == 10) sync.setPaused(PauseReason::Focus, false);
        if (call == 20) menu.press(MenuKey::Down, settings);
        if (call == 40) menu.press(MenuKey::Back, settings);  // closes
    };
    window.wall += kMs;
    sync.sync(window, kMs);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(sync.paused());
    EXPECT_EQ(window.eventCalls, 41);
    for (platform::GameTime now : seen) EXPECT_EQ(now, kMs);
    EXPECT_GE(sync.wallOffset() - before, 39 * HostSync::kPausedFrame_ns);

    // The player's own pause outlasts the menu.
    menu.open();
    sync.setPaused(PauseReason::Manual, true);
    menu.close();
    EXPECT_TRUE(sync.paused());
}

// Every entry, reached by the keys as the player would, changes its setting, and after the
// run host.conf holds it; the command line's values are never written.
TEST(OptionsMenu, EachEntryChangesItsSettingAndHostConfKeepsIt) {
    struct Case {
        const char* what;
        std::vector<MenuKey> keys;  // after opening
        std::function<bool(const WindowSettings&)> changed;
        const char* saved;
    };
    using K = MenuKey;
    const Case cases[] = {
        {"volume down", {K::Left}, [](auto& s) { return s.volume == 60; }, "volume = 60\n"},
        {"volume up",
         {K::Right, K::Right},
         [](auto& s) { return s.volume == 90; },
         "volume = 90\n"},
        {"mute", {K::Down, K::Choose}, [](auto& s) { return s.mute; }, "mute = on\n"},
        {"fullscreen",
         {K::Down, K::Down, K::Choose},
         [](auto& s) { return s.fullscreen; },
         "fullscreen = on\n"},
        {"scaling",
         {K::Down, K::Down, K::Down, K::Right},
         [](auto& s) { return s.scaling == ScalingMode::Integer; },
         "scaling = integer\n"},
        {"scaling back round",
         {K::Down, K::Down, K::Down, K::Left},
         [](auto& s) { return s.scaling == ScalingMode::SquarePixels; },
         "scaling = square-pixels\n"},
        {"crt",
         {K::Down, K::Down, K::Down, K::Down, K::Choose},
         [](auto& s) { return s.crt; },
         "crt = on\n"},
        {"mouse",
         {K::Up, K::Up, K::Up, K::Up, K::Up, K::Up, K::Choose},
         [](auto& s) { return !s.mouse; },
         "mouse = off\n"},
        {"pause on focus loss",
         {K::Up, K::Up, K::Up, K::Up, K::Up, K::Choose},
         [](auto& s) { return !s.pauseOnFocusLoss; },
         "pause-on-focus-loss = off\n"},
        {"game speed",
         {K::Up, K::Up, K::Up, K::Up, K::Right, K::Right},
         [](auto& s) { return s.gameSpeed == GameSpeed::Slower; },
         "game-speed = slower\n"},
        {"game speed back round",
         {K::Up, K::Up, K::Up, K::Up, K::Left},
         [](auto& s) { return s.gameSpeed == GameSpeed::Slowest; },
         "game-speed = slowest\n"},
    };
    WindowSettings remembered;
    remembered.volume = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostSync sync;
        OptionsMenu menu(sync);
        WindowSettings opened = remembered;
        opened.width = 640;  // --scale 2
        WindowSettings settings = opened;
        menu.open();
        pressAll(menu, settings, c.keys);
        EXPECT_TRUE(c.changed(settings));
        EXPECT_TRUE(menu.isOpen());
        HostPrefs kept;
        kept.window = withPlayersChanges(remembered, opened, settings);
        const std::string file = serialiseHostPrefs(kept);
        EXPECT_NE(file.find(c.saved), std::string::npos) << file;
        EXPECT_NE(file.find("window-width = 960\n"), std::string::npos) << file;
    }
}

TEST(OptionsMenu, ANewKeyForAnActionOrTheRefusalWhenAnotherHoldsIt) {
    HostSync sync;
    OptionsMenu menu(sync);
    WindowSettings settings;
    menu.open();
    pressAll(menu, settings, {MenuKey::Up, MenuKey::Up, MenuKey::Up, MenuKey::Choose});
    ASSERT_TRUE(shows(menu, settings, "KEYS"));
    for (int i = 0; i < 4; ++i) menu.press(MenuKey::Down, settings);  // Fire
    menu.press(MenuKey::Choose, settings);
    ASSERT_TRUE(menu.waitingForKey());
    EXPECT_TRUE(shows(menu, settings, "Press a key for Fire"));
    // Waiting for the key, the arrows are no answer and Esc cancels.
    EXPECT_FALSE(menu.press(MenuKey::Down, settings));
    menu.press(MenuKey::Back, settings);
    EXPECT_FALSE(menu.waitingForKey());
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(settings.keys, KeyBindings());

    const struct {
        const char* key;
        const char* fire;
        const char* shown;
    } answers[] = {
        {"lctrl", "lctrl", "Fire: lctrl"},
        {"s", "lctrl", "Refused: s already stands for sound"},
        {"f1", "lctrl", "Refused: f1 is the window's own key"},
        {"space", "space", "Fire: space"},
    };
    for (const auto& answer : answers) {
        menu.press(MenuKey::Choose, settings);
        EXPECT_TRUE(menu.keyPressed(*boundKeyFromName(answer.key), settings));
        EXPECT_EQ(settings.keys.text(Action::Fire), answer.fire) << answer.key;
        EXPECT_TRUE(shows(menu, settings, answer.shown)) << answer.key;
    }
    EXPECT_EQ(settings.keys.text(Action::Sound), "s");
    // Not waiting, a key is nothing to the menu.
    EXPECT_FALSE(menu.keyPressed(*boundKeyFromName("x"), settings));

    // Back, and back again, closes.
    menu.press(MenuKey::Back, settings);
    EXPECT_TRUE(shows(menu, settings, "OPTIONS"));
    menu.press(MenuKey::Back, settings);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(sync.paused());
}

TEST(OptionsMenu, ThePointerChoosesTheLineItClicks) {
    HostSync sync;
    OptionsMenu menu(sync);
    WindowSettings settings;
    menu.open();
    const auto lines = menu.lines(settings);
    auto lineOf = [&](const std::string& start) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.rfind(start, 0) == 0) return static_cast<int>(i);
        return -1;
    };
    // Where the pointer rests as the menu opens picks nothing; moving onto a line picks it.
    EXPECT_FALSE(menu.point(lineOf("Scaling"), false, settings));
    EXPECT_FALSE(menu.point(lineOf("Scaling"), false, settings));
    EXPECT_EQ(menu.selectedLine(), lineOf("Volume"));
    EXPECT_TRUE(menu.point(lineOf("CRT look"), false, settings));
    EXPECT_EQ(menu.selectedLine(), lineOf("CRT look"));
    EXPECT_FALSE(settings.crt);
    EXPECT_TRUE(menu.point(lineOf("Mute"), true, settings));
    EXPECT_TRUE(settings.mute);
    // The title and the line below the entries choose nothing.
    EXPECT_FALSE(menu.point(0, true, settings));
    EXPECT_FALSE(menu.point(static_cast<int>(lines.size()) - 1, true, settings));
    EXPECT_EQ(menu.selectedLine(), lineOf("Mute"));
    menu.point(lineOf("Close"), true, settings);
    EXPECT_FALSE(menu.isOpen());

    // Opened again with the pointer off the menu, coming onto a line picks it at once.
    menu.open();
    EXPECT_FALSE(menu.point(-1, false, settings));
    EXPECT_TRUE(menu.point(lineOf("Mouse"), false, settings));
    EXPECT_EQ(menu.selectedLine(), lineOf("Mouse"));
}

// What the menu shows is what happens: no volume without a sound device, and Q (which the game
// reads for itself in play) beside Quit's keys until another action takes it.
TEST(OptionsMenu, LinesSayWhatTheKeysAndTheSoundReallyDo) {
    HostSync sync;
    OptionsMenu menu(sync);
    WindowSettings settings;
    menu.open();
    EXPECT_TRUE(shows(menu, settings, "100%"));
    EXPECT_FALSE(shows(menu, settings, "no sound"));
    menu.setSoundDevice(false);
    EXPECT_TRUE(shows(menu, settings, "100%, no sound device"));

    pressAll(menu, settings, {MenuKey::Up, MenuKey::Up, MenuKey::Up, MenuKey::Choose});
    ASSERT_TRUE(shows(menu, settings, "KEYS"));
    auto quitLine = [&] {
        for (const auto& line : menu.lines(settings))
            if (line.text.rfind("Quit ", 0) == 0) return line.text;
        return std::string();
    };
    EXPECT_EQ(quitLine(), "Quit                 esc; q in play; pad back");
    std::string error;
    ASSERT_TRUE(settings.keys.bindFromText(Action::Quit, "x", error)) << error;
    EXPECT_EQ(quitLine(), "Quit                 x; q in play; pad back");
    ASSERT_TRUE(settings.keys.bindFromText(Action::Fire, "q", error)) << error;
    EXPECT_EQ(quitLine(), "Quit                 x; pad back");
}

TEST(OptionsMenu, ResetGivesBackTheDefaultsButNotTheWindowsPlace) {
    HostSync sync;
    OptionsMenu menu(sync);
    WindowSettings settings;
    settings.width = 1200;
    settings.x = 7;
    settings.volume = 20;
    settings.crt = true;
    settings.scaling = ScalingMode::Stretch;
    settings.pauseOnFocusLoss = false;
    std::string error;
    ASSERT_TRUE(settings.keys.bindFromText(Action::Fire, "lctrl", error)) << error;
    menu.open();
    pressAll(menu, settings, {MenuKey::Up, MenuKey::Up, MenuKey::Choose});
    EXPECT_TRUE(shows(menu, settings, "Defaults restored"));
    WindowSettings expected;
    expected.width = 1200;
    expected.x = 7;
    EXPECT_EQ(settings, expected);
}

}  // namespace
}  // namespace vex::hosts

namespace vex::hosts {
namespace {

// The line that says `text`: its index in lines(), or -1.
int lineOf(const OptionsMenu& menu, const WindowSettings& settings, const std::string& text) {
    const auto lines = menu.lines(settings);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text == text) return static_cast<int>(i);
    return -1;
}

// A game on offer is one entry that sends it once; the answer, posted from another thread,
// shows at the foot; the entries below it keep working.
TEST(OptionsMenu, SubmitSendsTheGameOnOfferOnceAndShowsTheAnswer) {
    HostSync sync;
    OptionsMenu menu(sync);
    WindowSettings settings;
    menu.open();
    EXPECT_EQ(lineOf(menu, settings, "Submit last game"), -1);
    const int keysBefore = lineOf(menu, settings, "Keys...");

    // Offered while the highlight is on Keys..., it stays on Keys...
    while (menu.selectedLine() != keysBefore) menu.press(MenuKey::Down, settings);
    int sent = 0;
    menu.offerSubmit([&] { ++sent; });
    EXPECT_EQ(lineOf(menu, settings, "Submit last game"), keysBefore);
    EXPECT_EQ(menu.selectedLine(), lineOf(menu, settings, "Keys..."));

    menu.press(MenuKey::Up, settings);
    menu.press(MenuKey::Right, settings);  // sideways sends nothing
    EXPECT_EQ(sent, 0);
    menu.press(MenuKey::Choose, settings);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(lineOf(menu, settings, "Submit last game"), -1);
    EXPECT_TRUE(shows(menu, settings, "Sending the game..."));
    EXPECT_EQ(menu.selectedLine(), lineOf(menu, settings, "Keys..."));

    std::thread([&] { menu.post("accepted: place 1 on vga-medium-1p"); }).join();
    EXPECT_EQ(menu.lines(settings).back().text, "accepted: place 1 on vga-medium-1p");
    // The next key is the player's again: Keys... opens its page.
    menu.press(MenuKey::Choose, settings);
    EXPECT_TRUE(shows(menu, settings, "KEYS"));
    EXPECT_FALSE(shows(menu, settings, "accepted"));
    EXPECT_EQ(sent, 1);

    // An offer taken back leaves the menu as it was.
    menu.press(MenuKey::Back, settings);
    menu.offerSubmit([&] { ++sent; });
    menu.offerSubmit(nullptr);
    EXPECT_EQ(lineOf(menu, settings, "Keys..."), keysBefore);
    EXPECT_EQ(menu.selectedLine(), keysBefore);
}

}  // namespace
}  // namespace vex::hosts
