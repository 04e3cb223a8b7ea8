// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/prefs/options_menu.h"

#include <algorithm>

#include "hosts/common/prefs/pref_table.h"

namespace vex::hosts {

namespace {

// The preferences the menu shows, in the table's order; Keys..., Reset and Close follow.
const std::vector<const Pref*>& shownPrefs() {
    // Built on the first call and kept for the rest of the run. Entry numbers on the main page
    // index straight into this list, so its order has to stay put.
    static const std::vector<const Pref*> shown = [] {
        std::vector<const Pref*> labelled;
        for (const Pref& pref : prefTable())
            if (!pref.label.empty()) labelled.push_back(&pref);
        return labelled;
    }();
    return shown;
}

// Pads the label to 21 columns so the values line up. A label of 21 characters or more gets its
// own length plus one instead: 25 characters become 26, so one blank still parts it from the
// value.
std::string row(std::string label, const std::string& value) {
    constexpr std::size_t kLabelWidth = 21;
    label.resize(std::max(kLabelWidth, label.size() + 1), ' ');
    return label + value;
}

}  // namespace

// Works backwards: it starts from fresh defaults and carries over only the preferences without a
// label, the ones the menu doesn't show. Whatever isn't carried over comes back at its default.
WindowSettings withDefaultOptions(WindowSettings settings) {
    WindowSettings defaults;
    for (const Pref& pref : prefTable())
        if (pref.label.empty()) copyPref(pref, defaults, settings);
    return defaults;
}

// Starts each opening on the first entry of the main page. A line posted while the menu was closed
// survives this, since only shownPost_ is cleared and not posted_; the next lines() picks it up.
void OptionsMenu::open() {
    open_ = true;
    page_ = Page::Main;
    selected_ = 0;
    waitingFor_.reset();
    message_.clear();
    shownPost_.clear();
    pointerLine_.reset();
    // Asked once per opening. The entry numbers below depend on this flag, so it must not follow
    // the count while the menu is open.
    unsentShown_ = unsentCount_ && unsentCount_() > 0;
    sync_.setPaused(PauseReason::Menu, true);
}

// Drops a pending question too, so a key pressed later isn't taken as its answer. Page and
// highlight are left as they are, because open() sets them again.
void OptionsMenu::close() {
    open_ = false;
    waitingFor_.reset();
    sync_.setPaused(PauseReason::Menu, false);
}

// The optional entries follow the preferences in a fixed order: submit, unsent, scores, then Keys,
// Reset and Close. With 10 preferences, a game to submit and a scores page but no unsent games,
// submit is 10, scores 11, Keys 12, Reset 13 and Close 14. lines() must add its rows in this same
// order.
int OptionsMenu::submitEntry() const {
    return submit_ ? static_cast<int>(shownPrefs().size()) : -1;
}

int OptionsMenu::unsentEntry() const {
    return unsentShown_ ? static_cast<int>(shownPrefs().size()) + (submit_ ? 1 : 0) : -1;
}

int OptionsMenu::scoresEntry() const {
    return scores_
               ? static_cast<int>(shownPrefs().size()) + (submit_ ? 1 : 0) + (unsentShown_ ? 1 : 0)
               : -1;
}

int OptionsMenu::keysEntry() const {
    return static_cast<int>(shownPrefs().size()) + (submit_ ? 1 : 0) + (unsentShown_ ? 1 : 0) +
           (scores_ ? 1 : 0);
}

void OptionsMenu::offerUnsent(std::function<int()> count, std::function<void()> send) {
    unsentCount_ = std::move(count);
    sendUnsent_ = std::move(send);
}

// On leaving, the highlight returns to the entry that opened the page, looked up afresh because an
// offer may have come or gone meanwhile.
bool OptionsMenu::fromScores(ScoresPage::Answer answer) {
    if (answer == ScoresPage::Answer::Leave) {
        page_ = Page::Main;
        selected_ = scoresEntry();
        return true;
    }
    return answer == ScoresPage::Answer::Changed;
}

void OptionsMenu::offerSubmit(std::function<void()> send) {
    // The entries below it move; the highlight stays on the entry it was on.
    if (open_ && page_ == Page::Main && selected_ >= static_cast<int>(shownPrefs().size()))
        selected_ += (send ? 1 : 0) - (submit_ ? 1 : 0);
    // Must come after the shift above, which compares the old offer with the new one. With 10
    // preferences and no offer, a highlight on entry 10 moves to 11 when one arrives; replacing
    // one offer by another shifts nothing.
    submit_ = std::move(send);
}

// Only stores the line, replacing one not yet picked up; lines() fetches it on the menu's side.
void OptionsMenu::post(std::string line) {
    std::lock_guard hold(postedLock_);
    posted_ = std::move(line);
}

// The main page ends in Keys, Reset and Close, hence the 3; the key page has one row per action
// plus Back. The scores page never gets here, as press() and point() hand it over first.
int OptionsMenu::entryCount() const {
    return page_ == Page::Main ? keysEntry() + 3 : static_cast<int>(kActionCount) + 1;
}

bool OptionsMenu::press(MenuKey key, WindowSettings& settings) {
    if (!open_) return false;
    if (waitingFor_) {
        // Only Esc (or the pad's D-pad) leaves the question; any other key is the answer.
        if (key != MenuKey::Back) return false;
        waitingFor_.reset();
        return true;
    }
    if (page_ == Page::Scores) return fromScores(scores_->press(key));
    message_.clear();
    shownPost_.clear();
    switch (key) {
        case MenuKey::Up:
            // Adds the count less one rather than subtracting one, so the remainder can't go
            // negative: from entry 0 of 15 it gives 14, the last.
            selected_ = (selected_ + entryCount() - 1) % entryCount();
            return true;
        case MenuKey::Down:
            selected_ = (selected_ + 1) % entryCount();
            return true;
        case MenuKey::Left:
            return choose(selected_, -1, settings);
        case MenuKey::Right:
            return choose(selected_, +1, settings);
        case MenuKey::Choose:
            return choose(selected_, 0, settings);
        case MenuKey::Back:
            if (page_ == Page::Keys) {
                page_ = Page::Main;
                selected_ = keysEntry();
            } else {
                close();
            }
            return true;
    }
    return false;
}

// A direction of -1 or +1 steps a value, 0 is Enter or a click. Only preferences react to a step;
// the other entries ignore it.
bool OptionsMenu::choose(int entry, int direction, WindowSettings& settings) {
    if (page_ == Page::Keys) {
        if (direction != 0) return false;
        if (entry == static_cast<int>(kActionCount)) {
            page_ = Page::Main;
            selected_ = keysEntry();
        } else {
            // The row number doubles as the index into actionTable(), which lines() walks in the
            // same order.
            waitingFor_ = actionTable()[entry].action;
        }
        return true;
    }
    if (entry < static_cast<int>(shownPrefs().size())) {
        const Pref& pref = *shownPrefs()[entry];
        setPrefValue(pref, settings, steppedPrefValue(pref, *prefValue(pref, settings), direction));
        if (pref.atNextStart) message_ = std::string(pref.label) + ": from the next start";
        return true;
    }
    if (direction != 0) return false;
    // An entry that isn't offered has the number -1, which can't match here since the preferences
    // were dealt with above.
    if (entry == submitEntry()) {
        // The offer is taken out and cleared before the call, so it is sent once and a new offer
        // made during send() isn't wiped. The highlight is set after the clearing, when
        // keysEntry() already has its new number.
        auto send = std::move(submit_);
        submit_ = nullptr;
        selected_ = keysEntry();
        message_ = "Sending the game...";
        send();
    } else if (entry == unsentEntry()) {
        // Counted again, because the games may have gone out since the menu opened while the entry
        // stayed.
        if (unsentCount_() > 0) {
            message_ = "Sending the unsent games...";
            sendUnsent_();
        } else {
            message_ = "No unsent games left";
        }
    } else if (entry == scoresEntry()) {
        page_ = Page::Scores;
        scores_->show();
    } else if (entry == keysEntry()) {
        page_ = Page::Keys;
        selected_ = 0;
    } else if (entry == keysEntry() + 1) {
        settings = withDefaultOptions(settings);
        message_ = "Defaults restored";
    } else {
        close();
    }
    return true;
}

bool OptionsMenu::answered(const std::function<bool(Action, std::string&)>& bind,
                           const std::string& bound) {
    if (!open_ || !waitingFor_) return false;
    const Action action = *waitingFor_;
    // The question ends whether or not the binding is accepted; after a refusal the player has to
    // choose the action again.
    waitingFor_.reset();
    std::string error;
    if (bind(action, error))
        message_ = std::string(actionInfo(action).label) + ": " + bound;
    else
        message_ = "Refused: " + error;
    return true;
}

bool OptionsMenu::keyPressed(BoundKey key, WindowSettings& settings) {
    return answered(
        [&](Action action, std::string& error) { return settings.keys.bind(action, {key}, error); },
        boundKeyName(key));
}

bool OptionsMenu::padPressed(PadButton button, WindowSettings& settings) {
    return answered([&](Action action,
                        std::string& error) { return settings.pad.bind(action, {button}, error); },
                    "pad " + std::string(padButtonName(button)));
}

bool OptionsMenu::point(int line, bool click, WindowSettings& settings) {
    const bool cameOver = pointerLine_ && *pointerLine_ != line;
    pointerLine_ = line;
    if (!open_ || waitingFor_) return false;
    if (page_ == Page::Scores) {
        if (!click && !cameOver) return false;
        return fromScores(scores_->point(line, click));
    }
    const int entry = line - 1;  // under the title
    // The title gives entry -1 and the foot line gives entryCount(), so both fall out here.
    if (entry < 0 || entry >= entryCount() || (!click && !cameOver)) return false;
    const bool moved = entry != selected_;
    // Set before choose(), which may move the highlight itself, for example to 0 on opening the
    // key page.
    selected_ = entry;
    if (click) {
        message_.clear();
        shownPost_.clear();
        return choose(entry, 0, settings) || moved;
    }
    return moved;
}

int OptionsMenu::selectedLine() const {
    if (page_ == Page::Scores) return scores_->selectedLine();
    return selected_ + 1;
}

std::vector<OptionsMenu::Line> OptionsMenu::lines(const WindowSettings& settings) const {
    // Returns before the posted line is fetched, so that line waits until another page is drawn.
    if (page_ == Page::Scores) return scores_->lines();
    std::vector<Line> out;
    if (page_ == Page::Main) {
        out.push_back({"OPTIONS", false});
        for (const Pref* pref : shownPrefs()) {
            const int value = *prefValue(*pref, settings);
            std::string shown = prefText(*pref, value);
            if (pref->kind == PrefKind::Number) shown += pref->unit;
            if (pref->needsSound && !soundDevice_) shown += ", no sound device";
            out.push_back({row(std::string(pref->label), shown), true});
        }
        if (submit_) out.push_back({"Submit last game", true});
        if (unsentShown_) {
            // The live count, so the number falls as games are sent while the row keeps its place.
            const int unsent = unsentCount_();
            out.push_back({unsent > 0 ? "Submit unsent games (" + std::to_string(unsent) + ")"
                                      : std::string("Unsent games: all sent"),
                           true});
        }
        if (scores_) out.push_back({"High scores...", true});
        out.push_back({"Keys...", true});
        out.push_back({"Reset to defaults", true});
        out.push_back({"Close", true});
    } else {
        out.push_back({"KEYS", false});
        for (const ActionInfo& info : actionTable()) {
            std::string keys = settings.keys.text(info.action);
            // The game itself ends a game on Q too, unless Q was given to another action.
            if (info.action == Action::Quit && !settings.keys.actionOf(*boundKeyFromName("q")))
                keys += "; q in play";
            if (!settings.pad.buttonsOf(info.action).empty())
                keys += "; pad " + settings.pad.text(info.action);
            out.push_back({row(std::string(info.label), keys), true});
        }
        out.push_back({"Back", true});
    }
    {
        // The lock covers posted_ alone, the one member post() writes; shownPost_ stays on the
        // menu's side.
        std::lock_guard hold(postedLock_);
        if (posted_) shownPost_ = std::move(*posted_);
        // Moving the text out leaves the optional still holding a string, so without this the next
        // call would overwrite shownPost_ with the leftover.
        posted_.reset();
    }
    // The question comes first, then a posted line, then the menu's own message, then the hint. A
    // line posted during a question is kept and shows once the question is over.
    if (waitingFor_)
        out.push_back({"Press a key for " + std::string(actionInfo(*waitingFor_).label) +
                           " (or a pad button), Esc cancels",
                       false});
    else
        out.push_back({!shownPost_.empty()   ? shownPost_
                       : !message_.empty()   ? message_
                       : page_ == Page::Main ? "Esc closes"
                                             : "Enter, then the new key",
                       false});
    return out;
}

}  // namespace vex::hosts
