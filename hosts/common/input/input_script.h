// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace vex::hosts {

// One timed line of an input script.
struct ScriptEvent {
    enum class Kind { Key, MouseMove, MouseButton, Screenshot, Dump, Quit };

    platform::GameTime time = 0;
    Kind kind = Kind::Key;
    platform::KeyEvent key{};                                    // Key
    int dx = 0, dy = 0;                                          // MouseMove
    platform::MouseButton button = platform::MouseButton::Left;  // MouseButton
    bool down = false;                                           // MouseButton
    std::string file;                                            // Screenshot, Dump
    bool crt = false;                                            // Screenshot: the CRT look
};

struct InputScript {
    std::vector<ScriptEvent> events;  // in delivery order (taps already split)
    std::optional<int> clockStart;    // from a "clock HH:MM:SS" line
};

constexpr std::size_t kLargestScript = std::size_t{256} << 20;
constexpr platform::GameTime kTapHold = 50 * platform::kNanosPerMilli;

// Parses a whole script. On a bad line returns nothing and sets `error` to
// "FILE:LINE: problem".
std::optional<InputScript> parseInputScript(std::string_view text, const std::string& fileName,
                                            std::string& error);
std::optional<InputScript> loadInputScript(const std::string& path, std::string& error);
// A script file's text, up to `largest` bytes; nothing and `error` when it cannot be read.
std::optional<std::string> readScriptText(const std::string& path, std::string& error,
                                          std::size_t largest = kLargestScript);

// The script line of one event (no line end).
std::string formatScriptEvent(const ScriptEvent& event);

}  // namespace vex::hosts
