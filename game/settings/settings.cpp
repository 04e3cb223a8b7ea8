// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/settings/settings.h"

#include <algorithm>

#include "game/settings/numeric_text.h"
#include "game/settings/settings_file.h"
#include "game/state/game_state.h"
#include "report/report.h"

namespace vex {

std::string settingsFilePath;

namespace {

constexpr int kHighScorePosition = 55;
constexpr int kAdapterPosition = 71;
constexpr int kSpeedPosition = 73;

SettingsFile& settingsFile() {
    static SettingsFile file;
    return file;
}

// A save that was due and did not reach the file: the run's end says so.
bool saveLost = false;

// BASIC's text form of a number: a sign position (blank when not negative), then digits.
std::string numberText(int value) {
    return (value < 0 ? "" : " ") + std::to_string(value);
}

void writeField(int position, const std::string& bytes,
                SettingsFile::Durable durable = SettingsFile::Durable::Yes) {
    std::string reason;
    if (!settingsFile().write(position, bytes, reason, durable)) {
        reportProblem("could not write settings file " + settingsFilePath + ": " + reason);
        saveLost = true;
    }
}

// Goes on without the lock: an update that another copy may race is better than a hang.
void warnIfNotLocked(const SettingsFile::UpdateLock& lock) {
    if (!lock.held())
        reportProblem("settings file " + settingsFilePath +
                      " is kept locked by another program; going on without waiting");
}

void giveUpTheFile(const std::string& reason) {
    gs.settingsFileOpen = 0;
    reportProblem("cannot use settings file " + settingsFilePath + ": " + reason +
                  "; high score and hardware choice will not be kept");
}

void openSettingsFile() {
    std::string reason;
    if (settingsFile().open(settingsFilePath, reason)) {
        gs.settingsFileOpen = 1;
        if (settingsFile().readOnly())
            reportProblem("settings file " + settingsFilePath +
                          " may only be read: its high score and hardware choice are used, but "
                          "nothing will be saved");
        return;
    }
    giveUpTheFile(reason);
}

// A file that may only be read was said so at the start; its saves quietly do nothing.
bool mayWrite() {
    return gs.settingsFileOpen == 1 && !settingsFile().readOnly();
}

// The save goes to the file that is there now, never into one deleted or emptied meanwhile.
bool reopenedIfReplaced() {
    std::string reason;
    if (settingsFile().reopenIfReplaced(settingsFilePath, reason)) return true;
    giveUpTheFile(reason);
    saveLost = true;
    return false;
}

// Only a hand-edited file can hold more than 16 bits; it is read as the nearest that fits.
i16 storedHighScore() {
    return static_cast<i16>(
        toInt16Clamped(numericValue(settingsFile().read(kHighScorePosition, 6))));
}

}  // namespace

void loadHighScore() {
    saveLost = false;
    openSettingsFile();
    if (gs.settingsFileOpen != 1) return;
    const auto lock = settingsFile().lockForUpdate();
    warnIfNotLocked(lock);
    gs.highScore = storedHighScore();
    // Lost in a crash, the blanks leave a field that reads 0 all the same.
    if (gs.highScore == 0 && mayWrite())
        writeField(kHighScorePosition, std::string(10, ' '), SettingsFile::Durable::No);
}

void loadHardwareChoice() {
    if (gs.settingsFileOpen == 1) {
        // Adapter and speed as one copy of the game wrote them, never half of another's.
        const auto lock = settingsFile().lockForUpdate();
        warnIfNotLocked(lock);
        gs.adapterChoice = static_cast<i16>(
            toInt16Clamped(numericValue(settingsFile().read(kAdapterPosition, 2))));
        gs.speedLetter = settingsFile().read(kSpeedPosition, 1);
    }
}

void saveHardwareChoice() {
    if (!mayWrite() || !reopenedIfReplaced()) return;
    // The last choice wins, adapter and speed together.
    const auto lock = settingsFile().lockForUpdate();
    warnIfNotLocked(lock);
    writeField(kAdapterPosition, numberText(gs.adapterChoice));
    writeField(kSpeedPosition, gs.speedLetter.substr(0, 1));
}

void saveHighScore() {
    if (!mayWrite() || !reopenedIfReplaced()) return;
    // Another copy of the game may have stored a higher score since this one read it.
    const auto lock = settingsFile().lockForUpdate();
    warnIfNotLocked(lock);
    const i16 stored = storedHighScore();
    // Only a higher score has anything to lose; the same one is in the file already.
    const auto durable =
        gs.highScore > stored ? SettingsFile::Durable::Yes : SettingsFile::Durable::No;
    gs.highScore = std::max(gs.highScore, stored);
    const std::string text = numberText(gs.highScore);
    if (text.size() == 7) {
        writeField(kHighScorePosition, text, durable);
    } else {
        writeField(kHighScorePosition, std::string(6 - text.size(), ' ') + text, durable);
    }
}

void closeSettingsFile() {
    settingsFile().close();
    gs.settingsFileOpen = 0;
}

bool settingsSaveLost() {
    return saveLost;
}

}  // namespace vex
