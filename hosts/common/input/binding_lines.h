// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/input/key_bindings.h"

namespace vex::hosts {

// Calls `take` with each name of a binding's list, "space, lctrl", without the spaces around
// it, until it says false; false then.
template <typename Take>
bool eachListedName(std::string_view text, Take take) {
    auto trimmed = [](std::string_view name) {
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
            name.remove_prefix(1);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.remove_suffix(1);
        return name;
    };
    while (true) {
        const std::size_t comma = text.find(',');
        if (!take(trimmed(text.substr(0, comma)))) return false;
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// The lines of a file of bindings (keys or pad buttons), weighed all at once over the defaults
// of `Bindings`: `clear(trial, action)` empties an action a line stands for, and each line then
// binds its own with `bindFromText`. See KeyBindings::bindAll.
template <typename Bindings, typename Clear>
std::vector<std::pair<std::size_t, std::string>> settleBindingLines(
    Bindings& bindings, const std::vector<KeyBindings::Line>& lines, Clear clear,
    std::size_t* passes) {
    std::vector<std::pair<std::size_t, std::string>> refused;
    std::vector<bool> isRefused(lines.size(), false);
    // The lines of each action that still stand: an action none stands for keeps its default.
    std::array<std::size_t, kActionCount> standing{};
    auto index = [](Action action) { return static_cast<std::size_t>(action); };
    for (const KeyBindings::Line& line : lines) ++standing[index(line.action)];
    std::size_t pass = 0;
    // A refused line changes nothing, so the lines after it are weighed as they would be
    // without it, unless it was the last of its action's: then the action's default comes
    // back and may refuse a line weighed before, so every line is weighed again. That happens
    // once an action at most.
    for (bool settled = false; !settled;) {
        ++pass;
        Bindings trial;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!isRefused[i]) clear(trial, lines[i].action);
        settled = true;
        for (std::size_t i = 0; i < lines.size() && settled; ++i) {
            if (isRefused[i]) continue;
            std::string error;
            if (trial.bindFromText(lines[i].action, lines[i].keys, error)) continue;
            refused.emplace_back(i, error);
            isRefused[i] = true;
            settled = --standing[index(lines[i].action)] > 0;
        }
        if (settled) bindings = trial;
    }
    if (passes != nullptr) *passes = pass;
    std::sort(refused.begin(), refused.end());
    return refused;
}

}  // namespace vex::hosts
