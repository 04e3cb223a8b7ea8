// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/prefs/options_menu.h"

#include <algorithm>

namespace vex::hosts {

namespace {

enum Entry {
    kVolume,
    kMute,
    kFullscreen,
    kScaling,
    kCrt,
    kMouse,
    kPauseOnFocusLoss,
    kKeys,
    kReset,
    kClose,
    kEntries
};

// The entries that switch a setting on and off.
bool WindowSettings::*switchOf(Entry entry) {
    switch (entry) {
        case kMute:
            return &WindowSettings::mute;
        case kFullscreen:
            return &WindowSettings::fullscreen;
        case kCrt:
            return &WindowSettings::crt;
        case kMouse:
            return &WindowSettings::mouse;
        default:
            return &WindowSettings::pauseOnFocusLoss;
    }
}

constexpr ScalingMode kScalingModes[] = {ScalingMode::Sharp, ScalingMode::Integer,
                                         ScalingMode::Stretch, ScalingMode::SquarePixels};

ScalingMode nextScaling(ScalingMode mode, int direction) {
    const int count = static_cast<int>(std::size(kScalingModes));
    const int at =
        static_cast<int>(std::find(std::begin(kScalingModes), std::end(kScalingModes), mode) -
                         std::begin(kScalingModes));
    return kScalingModes[(at + direction + count) % count];
}

std::string row(std::string label, const std::string& value) {
    constexpr std::size_t kLabelWidth = 21;
    label.resize(std::max(kLabelWidth, label.size() + 1), ' ');
    return label + value;
}

const char* onOff(bool on) {
    return on ? "on" : "off";
}

}  // namespace

WindowSettings withDefaultOptions(WindowSettings settings) {
    WindowSettings defaults;
    defaults.width = settings.width;
    defaults.height = settings.height;
    defaults.x = settings.x;
    defaults.y = settings.y;
    return defaults;
}

void OptionsMenu::open() {
    open_ = true;
    page_ = Page::Main;
    selected_ = 0;
    waitingFor_.reset();
    message_.clear();
    pointerLine_.reset();
    sync_.setPaused(PauseReason::Menu, true);
}

void OptionsMenu::close() {
    open_ = false;
    waitingFor_.reset();
    sync_.setPaused(PauseReason::Menu, false);
}

int OptionsMenu::entryCount() const {
    return page_ == Page::Main ? kEntries : static_cast<int>(kActionCount) + 1;
}

bool OptionsMenu::press(MenuKey key, WindowSettings& settings) {
    if (!open_) return false;
    if (waitingFor_) {
        // Only Esc (or the pad's B) leaves the question; any other key is the answer.
        if (key != MenuKey::Back) return false;
        waitingFor_.reset();
        return true;
    }
    message_.clear();
    switch (key) {
        case MenuKey::Up:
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
                selected_ = kKeys;
            } else {
                close();
            }
            return true;
    }
    return false;
}

bool OptionsMenu::choose(int entry, int direction, WindowSettings& settings) {
    if (page_ == Page::Keys) {
        if (direction != 0) return false;
        if (entry == static_cast<int>(kActionCount)) {
            page_ = Page::Main;
            selected_ = kKeys;
        } else {
            waitingFor_ = actionTable()[entry].action;
        }
        return true;
    }
    switch (entry) {
        case kVolume: {
            // Enter (or a click) steps up, and from the top back to silence.
            const int step = direction == 0 ? kVolumeStep : direction * kVolumeStep;
            int volume = settings.volume + step;
            if (direction == 0 && volume > 100) volume = 0;
            settings.volume = std::clamp(volume, 0, 100);
            return true;
        }
        case kMute:
        case kFullscreen:
        case kCrt:
        case kMouse:
        case kPauseOnFocusLoss: {
            bool& flag = settings.*switchOf(static_cast<Entry>(entry));
            flag = !flag;
            return true;
        }
        case kScaling:
            settings.scaling = nextScaling(settings.scaling, direction == 0 ? 1 : direction);
            return true;
        case kKeys:
            if (direction != 0) return false;
            page_ = Page::Keys;
            selected_ = 0;
            return true;
        case kReset:
            if (direction != 0) return false;
            settings = withDefaultOptions(settings);
            message_ = "Defaults restored";
            return true;
        case kClose:
            if (direction != 0) return false;
            close();
            return true;
        default:
            return false;
    }
}

bool OptionsMenu::keyPressed(BoundKey key, WindowSettings& settings) {
    if (!open_ || !waitingFor_) return false;
    const Action action = *waitingFor_;
    waitingFor_.reset();
    std::string error;
    if (settings.keys.bind(action, {key}, error))
        message_ = std::string(actionInfo(action).label) + ": " + boundKeyName(key);
    else
        message_ = "Refused: " + error;
    return true;
}

bool OptionsMenu::point(int line, bool click, WindowSettings& settings) {
    const bool cameOver = pointerLine_ && *pointerLine_ != line;
    pointerLine_ = line;
    if (!open_ || waitingFor_) return false;
    const int entry = line - 1;  // under the title
    if (entry < 0 || entry >= entryCount() || (!click && !cameOver)) return false;
    const bool moved = entry != selected_;
    selected_ = entry;
    if (click) {
        message_.clear();
        return choose(entry, 0, settings) || moved;
    }
    return moved;
}

int OptionsMenu::selectedLine() const {
    return selected_ + 1;
}

std::vector<OptionsMenu::Line> OptionsMenu::lines(const WindowSettings& settings) const {
    std::vector<Line> out;
    if (page_ == Page::Main) {
        out.push_back({"OPTIONS", false});
        out.push_back({row("Volume", std::to_string(settings.volume) +
                                         (soundDevice_ ? "%" : "%, no sound device")),
                       true});
        out.push_back({row("Mute", onOff(settings.mute)), true});
        out.push_back({row("Fullscreen", onOff(settings.fullscreen)), true});
        out.push_back({row("Scaling", scalingModeName(settings.scaling)), true});
        out.push_back({row("CRT look", onOff(settings.crt)), true});
        out.push_back({row("Mouse", onOff(settings.mouse)), true});
        out.push_back({row("Pause on focus loss", onOff(settings.pauseOnFocusLoss)), true});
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
            out.push_back({row(std::string(info.label), keys), true});
        }
        out.push_back({"Back", true});
    }
    if (waitingFor_)
        out.push_back(
            {"Press a key for " + std::string(actionInfo(*waitingFor_).label) + ", Esc cancels",
             false});
    else
        out.push_back({!message_.empty()     ? message_
                       : page_ == Page::Main ? "Esc closes"
                                             : "Enter, then the new key",
                       false});
    return out;
}

}  // namespace vex::hosts
