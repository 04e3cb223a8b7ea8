// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vex {

// Where the settings record lives; set by the program before loadHighScore.
extern std::string settingsFilePath;

// The values a run starts from, as loadHighScore and loadHardwareChoice read them; a run
// without a usable settings file starts from the zero values.
struct StartingSettings {
    std::int16_t highScore = 0;
    std::int16_t adapterChoice = 0;
    std::string speedLetter;  // as stored; the title screen insists on "s", "m" or "f"

    bool operator==(const StartingSettings&) const = default;
};

// What a run would start from with the settings file at `path`, read without keeping it
// open. A missing file is made, as the run itself would make it.
StartingSettings readStartingSettings(const std::string& path);

// A run that must touch no file (a replay) holds its record in memory instead: set before
// loadHighScore, it replaces settingsFilePath until cleared. The game reads and writes it as
// it would the file, and nothing of it outlives the run.
extern std::optional<StartingSettings> settingsHeldInMemory;
// The bytes of a settings file that holds `values`, header first.
std::string settingsRecordText(const StartingSettings& values);

void loadHighScore();
// Reads the stored adapter and speed as they are; the title screen insists on a valid speed.
void loadHardwareChoice();
void saveHardwareChoice();
void saveHighScore();
// Closes the settings file at the program's end.
void closeSettingsFile();
// Since loadHighScore, a save was due and did not reach the file (each was reported): the
// run has failed.
bool settingsSaveLost();

}  // namespace vex
