// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/common/prefs/window_settings.h"

namespace vex::hosts {

enum class PrefKind { OnOff, Number, Choice, Text };

// One preference: the field it sets, the host.conf key that keeps it, the values it takes,
// and how the options menu and the help texts name it. host.conf, the options menu, what is
// remembered after a run and the help all go through this table; a device applies a field
// when it differs from what the device shows.
struct Pref {
    using Field = std::variant<bool WindowSettings::*, int WindowSettings::*,
                               std::optional<int> WindowSettings::*, ScalingMode WindowSettings::*,
                               GameSpeed WindowSettings::*, std::string WindowSettings::*>;
    std::string_view key;  // in host.conf
    PrefKind kind;
    Field field;
    int low = 0, high = 0;                      // a number's range
    std::span<const std::string_view> names{};  // a choice's values, in the order of its enum
    std::string_view label{};                   // the options menu's line; "" when not there
    int step = 0;                               // a number's step in the menu
    std::string_view unit{};                    // after a number in the menu
    std::string_view help{};                    // what it is, for the help; "" when told by another
    int together = 0;          // rows with the same number other than 0 change as one
    bool atNextStart = false;  // takes effect when the game next starts
    bool needsSound = false;   // does nothing without a sound device
};

std::span<const Pref> prefTable();
const Pref* findPref(std::string_view key);

// The field as a number (an on/off as 1 or 0, a choice as its index); nothing when absent and
// for a text, which is read and set whole.
std::optional<int> prefValue(const Pref& pref, const WindowSettings& settings);
void setPrefValue(const Pref& pref, WindowSettings& settings, int value);
void copyPref(const Pref& pref, WindowSettings& to, const WindowSettings& from);

// A text preference's field; nothing for the other kinds.
std::string* prefString(const Pref& pref, WindowSettings& settings);
const std::string* prefString(const Pref& pref, const WindowSettings& settings);
// A text for host.conf: one printable line of at most pref.high bytes; false and `problem`
// the one line to tell otherwise.
bool textPrefAllowed(const Pref& pref, std::string_view text, std::string& problem);

// The value as host.conf and the menu write it.
std::string prefText(const Pref& pref, int value);
// From host.conf; nothing, and `problem` the one line to tell, for a bad value.
std::optional<int> parsePrefValue(const Pref& pref, std::string_view text, std::string& problem);
// The value the menu gives for a step left (-1), right (+1) or a choice (0).
int steppedPrefValue(const Pref& pref, int value, int direction);

}  // namespace vex::hosts
