// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/viewer_keys.h"

#include <string_view>

namespace vex::hosts {

namespace {

// Turns a key of the keyboard into a viewer's action through a table of key names, each with one
// action for Shift up and one for Shift held. The names become keys through boundKeyFromName at
// each lookup, so the table must use the spellings that function knows. Only left and right differ
// between the two columns.
struct ViewerKeyName {
    std::string_view key;
    ViewerKey plain;
    ViewerKey shifted;
};

constexpr ViewerKeyName kViewerKeys[] = {
    {"space", ViewerKey::PauseToggle, ViewerKey::PauseToggle},
    {"p", ViewerKey::PauseToggle, ViewerKey::PauseToggle},
    {"pause", ViewerKey::PauseToggle, ViewerKey::PauseToggle},
    {"1", ViewerKey::Speed1, ViewerKey::Speed1},
    {"2", ViewerKey::Speed2, ViewerKey::Speed2},
    {"4", ViewerKey::Speed4, ViewerKey::Speed4},
    {"8", ViewerKey::Speed8, ViewerKey::Speed8},
    {"f", ViewerKey::FasterCycle, ViewerKey::FasterCycle},
    {"left", ViewerKey::Back, ViewerKey::BackLong},
    {"right", ViewerKey::Forward, ViewerKey::ForwardLong},
    {"down", ViewerKey::BackLong, ViewerKey::BackLong},
    {"pgdn", ViewerKey::BackLong, ViewerKey::BackLong},
    {"up", ViewerKey::ForwardLong, ViewerKey::ForwardLong},
    {"pgup", ViewerKey::ForwardLong, ViewerKey::ForwardLong},
    {"home", ViewerKey::Restart, ViewerKey::Restart},
    {"r", ViewerKey::Restart, ViewerKey::Restart},
    {"end", ViewerKey::End, ViewerKey::End},
    {"esc", ViewerKey::Quit, ViewerKey::Quit},
    {"q", ViewerKey::Quit, ViewerKey::Quit},
};

}  // namespace

// Takes the first entry that matches: left gives Back, or BackLong with Shift. A key that matches
// no entry gives nullopt.
std::optional<ViewerKey> viewerKeyOf(BoundKey key, bool shift) {
    for (const ViewerKeyName& named : kViewerKeys)
        if (boundKeyFromName(named.key) == key) return shift ? named.shifted : named.plain;
    return std::nullopt;
}

}  // namespace vex::hosts
