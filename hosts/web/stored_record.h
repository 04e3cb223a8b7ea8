// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace vex::hosts {

// The settings record as the page keeps it in local storage: the settings file's 73 bytes as
// text, header line first.
constexpr std::size_t kStoredRecordLength = 73;

// The stored text when it is a settings record; nothing (and `warning` set to one line) when
// it is damaged. No text, or an empty one as with an empty settings file, is a first visit:
// nothing, no warning.
std::optional<std::string> acceptStoredRecord(const std::optional<std::string>& stored,
                                              std::string& warning);

// What to store when the game wrote `record` while the storage holds `stored` (another tab
// may have written since): the game's record, keeping the stored high score where it is
// higher, so a high score is never lowered.
std::string recordToStore(const std::string& record, const std::optional<std::string>& stored);

// Whether `record` holds a hardware choice: a record worth keeping, after which a damaged one
// set aside has nothing left to give.
bool holdsHardwareChoice(const std::string& record);

}  // namespace vex::hosts
