// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace vex::hosts {

// What the page hands the game between two syncs. The page's event handlers fill it through
// the exported calls (page_calls.cpp) while the game sleeps; the host empties it at its sync.
struct PageInput {
    enum class Kind { Key, MouseMove, MouseButton, PadButton, PadAxis, PadGone };
    struct Event {
        Kind kind = Kind::Key;
        platform::KeyEvent key{};
        int pad = 0, control = 0, value = 0;  // also dx, dy and the mouse button
    };
    std::vector<Event> events;
    bool focused = true;
    bool pauseToggle = false;
    // Sound may start (the page saw a key or click): the context's sample rate, else 0.
    int audioRate = 0;
    bool audioChanged = false;
    // A script to run, or a fresh game: the running one ends at its next sync.
    std::optional<std::string> script;
    bool restart = false;
    // A replay to watch (it ends the running game as a script does); while it plays, the
    // viewer's keys (ViewerKey values) and a seek to a share of it, from the page's controls.
    std::optional<std::string> watch;
    std::string watchName;
    std::vector<int> viewerKeys;
    std::optional<double> seekShare;
    // The page's Game speed as the busy-loop count it stands for (0: the hardware choice's),
    // taken when the next run starts.
    int busyLoops = 0;
};

PageInput& pageInput();

}  // namespace vex::hosts
