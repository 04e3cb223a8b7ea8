// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/input/key_bindings.h"
#include "hosts/common/pacing/host_sync.h"
#include "hosts/common/prefs/menu_line.h"
#include "hosts/common/prefs/scores_page.h"
#include "hosts/common/prefs/window_settings.h"

namespace vex::hosts {

// The options the host draws over the picture (F1, the pad's Guide button). It changes the
// player's settings in place; the host applies whatever changed. The game stands still while
// the menu is open.
class OptionsMenu {
  public:
    explicit OptionsMenu(HostSync& sync) : sync_(sync) {}

    bool isOpen() const { return open_; }
    void open();
    void close();

    // Each returns true when what the menu shows changed.
    bool press(MenuKey key, WindowSettings& settings);
    // A key of the keyboard: the new key of an action while one is asked for, else nothing.
    bool keyPressed(BoundKey key, WindowSettings& settings);
    // A pad button, likewise: the action's new pad button.
    bool padPressed(PadButton button, WindowSettings& settings);
    bool waitingForKey() const { return waitingFor_.has_value(); }
    // The pointer over line `line` of lines() (-1: off the menu); a click chooses it too. The
    // highlight follows the pointer only once it moves to another line: where a hidden pointer
    // happened to rest when the menu opened picks nothing.
    bool point(int line, bool click, WindowSettings& settings);
    // Without a sound device the volume is shown as doing nothing.
    void setSoundDevice(bool present) { soundDevice_ = present; }
    // A game just played that may go to the high-score server: "Submit last game" is an entry
    // until it is chosen, which calls `send` once. An empty `send` takes the offer back.
    void offerSubmit(std::function<void()> send);
    // The one line of how the sending went, from any thread; shown at the menu's foot.
    void post(std::string line);
    // Games kept by earlier runs that the server never answered: "Submit unsent games (N)" is
    // an entry when `count` is above 0 as the menu opens; chosen, it calls `send`. Both are
    // called on the menu's thread; `count` may change on another.
    void offerUnsent(std::function<int()> count, std::function<void()> send);
    // With a high-score server: "High scores..." opens `page` (kept by the caller).
    void offerScores(ScoresPage* page) { scores_ = page; }

    using Line = MenuLine;
    std::vector<Line> lines(const WindowSettings& settings) const;
    int selectedLine() const;  // index into lines()

  private:
    enum class Page { Main, Keys, Scores };
    int entryCount() const;
    int submitEntry() const;  // -1 when there is nothing to submit
    int unsentEntry() const;  // -1 when none is offered
    int scoresEntry() const;  // -1 without a server
    bool fromScores(ScoresPage::Answer answer);
    int keysEntry() const;
    bool choose(int entry, int direction, WindowSettings& settings);
    // The answer to the question for a key: `bound` names it once `bind` took it.
    bool answered(const std::function<bool(Action, std::string&)>& bind, const std::string& bound);

    HostSync& sync_;
    bool open_ = false;
    Page page_ = Page::Main;
    int selected_ = 0;  // entry of the page
    std::optional<Action> waitingFor_;
    std::string message_;
    std::optional<int> pointerLine_;  // where the pointer was last seen since the menu opened
    bool soundDevice_ = true;
    std::function<void()> submit_;
    ScoresPage* scores_ = nullptr;
    std::function<int()> unsentCount_;
    std::function<void()> sendUnsent_;
    bool unsentShown_ = false;  // as the menu opened, so that no entry moves while it is open
    mutable std::mutex postedLock_;
    mutable std::optional<std::string> posted_;
    mutable std::string shownPost_;  // the last posted line, until another message
};

// The settings the menu's "reset to defaults" gives back; the window's size and place stay.
WindowSettings withDefaultOptions(WindowSettings settings);

}  // namespace vex::hosts
