// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/board_name.h"

#include <algorithm>

namespace vex::scores {
namespace {

// Turns a run report into a board name, and checks whether a given text has the form of one.
// boardFor and isBoardName share plainWord, so on both sides a word is 1 to 16 letters a to z and
// a dash can only be a separator. A name from boardFor therefore passes isBoardName; a change of
// form in one must be made in the other.
constexpr std::size_t kMaxWord = 16;

bool plainWord(std::string_view word) {
    return !word.empty() && word.size() <= kMaxWord &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::optional<std::string> boardFor(const nlohmann::json& report) {
    if (!report.is_object()) return std::nullopt;
    // What was played, when the player chose other hardware during the run; else the set-up.
    const auto setup = report.find("setup");
    const auto played = report.find("played");
    const auto players = report.find("players");
    if (setup == report.end() || !setup->is_object() || players == report.end() ||
        !players->is_number_integer()) {
        return std::nullopt;
    }
    // A played that is absent or not an object falls back to setup. The number is read from setup
    // even when played supplies the hardware.
    const auto& hardware = played != report.end() && played->is_object() ? *played : *setup;
    const auto adapter = hardware.find("adapter");
    const auto speed = hardware.find("speed");
    const auto number = setup->find("number");
    if (adapter == hardware.end() || !adapter->is_string() || speed == hardware.end() ||
        !speed->is_string() || number == setup->end() || !number->is_number_integer()) {
        return std::nullopt;
    }
    const auto adapterName = adapter->get<std::string>();
    const auto speedName = speed->get<std::string>();
    const auto playerCount = players->get<long long>();
    if (!plainWord(adapterName) || !plainWord(speedName) || playerCount < 1 || playerCount > 2) {
        return std::nullopt;
    }
    // Adapter vga, speed turbo, 2 players and number 300 give vga-turbo-2p-assisted; a number of 0
    // or below leaves the suffix off.
    std::string board = adapterName + "-" + speedName + "-" + std::to_string(playerCount) + "p";
    if (number->get<long long>() > 0) board += "-assisted";
    return board;
}

bool isBoardName(std::string_view text) {
    constexpr std::string_view kAssisted = "-assisted";
    // Only one suffix is taken off, so a doubled one leaves 1p-assisted as the players part and is
    // refused.
    if (text.size() > kAssisted.size() &&
        text.substr(text.size() - kAssisted.size()) == kAssisted) {
        text.remove_suffix(kAssisted.size());
    }
    const auto first = text.find('-');
    // With no first dash, second becomes npos too, so one test covers both.
    const auto second = first == std::string_view::npos ? first : text.find('-', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view players = text.substr(second + 1);
    return plainWord(text.substr(0, first)) &&
           plainWord(text.substr(first + 1, second - first - 1)) &&
           (players == "1p" || players == "2p");
}

}  // namespace vex::scores
