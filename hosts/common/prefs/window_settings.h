// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "hosts/common/input/key_bindings.h"
#include "hosts/common/input/pad_bindings.h"
#include "hosts/common/picture/frame_scaler.h"

namespace vex::hosts {

// The pace a player may ask for on top of the hardware choice: each slower step is a longer
// busy loop before every formation cell, so everything in play slows alike.
enum class GameSpeed { Normal, Slow, Slower, Slowest };

// The window as it opens, and as host.conf remembers it between runs. The table of
// preferences (pref_table.h) says how each field is kept, shown and changed.
struct WindowSettings {
    int width = 960;
    int height = 720;
    std::optional<int> x, y;  // absent until the window was placed
    bool fullscreen = false;
    int volume = 100;  // percent, in steps of kVolumeStep
    ScalingMode scaling = ScalingMode::Sharp;
    bool mouse = true;
    bool crt = false;  // the CRT look over the picture
    bool mute = false;
    bool pauseOnFocusLoss = true;
    GameSpeed gameSpeed = GameSpeed::Normal;
    std::string scoresServer;  // where finished games may be sent, "" for nowhere
    std::string playerName;    // the name they are listed under
    KeyBindings keys;
    PadBindings pad;

    bool operator==(const WindowSettings&) const = default;
};

constexpr int kVolumeStep = 10;
// One step of --scale: the 4:3 picture at 1x.
constexpr int kScaleStepWidth = 320;
constexpr int kScaleStepHeight = 240;

// The busy-loop count per formation cell a game speed stands for; 0 for Normal, which leaves
// the count of the hardware choice.
int busyLoopCount(GameSpeed speed);
// The command line's words the game takes its number from: the player's own when there are
// any, else the game speed's count.
std::string withGameSpeed(const std::string& commandLineText, GameSpeed speed);

// What the command line asks of one run. It is never remembered.
struct WindowOverrides {
    std::optional<bool> fullscreen;
    std::optional<int> scale;  // a window of scale x 320 by scale x 240
    std::optional<ScalingMode> scaling;
    std::optional<int> volume;
    std::optional<bool> mouse;
    std::optional<bool> mute;
    // A scripted run must not wait for a focus that never comes back.
    std::optional<bool> pauseOnFocusLoss;
};

WindowSettings withOverrides(WindowSettings remembered, const WindowOverrides& overrides);

// What to remember after a run that opened as `opened` and closed as `closed`: `remembered`
// with only what the player changed in the window (so never what the command line asked).
WindowSettings withPlayersChanges(WindowSettings remembered, const WindowSettings& opened,
                                  const WindowSettings& closed);

}  // namespace vex::hosts
