// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vex {

// Where the settings record lives; set by the program before loadHighScore.
extern std::string settingsFilePath;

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
