#pragma once

#include <string>

namespace vex {

// Where the settings record lives; set by the program before loadHighScore.
extern std::string settingsFilePath;

void loadHighScore();
void loadHardwareChoice();
void saveHardwareChoice();
void saveHighScore();
// Closes the settings file at the program's end.
void closeSettingsFile();

}  // namespace vex
