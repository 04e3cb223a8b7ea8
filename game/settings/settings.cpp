// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/settings/settings.h"

#include <algorithm>

#include "game/settings/numeric_text.h"
#include "game/settings/settings_file.h"
#include "game/state/game_state.h"
#include "report/report.h"

namespace vex {

std::string settingsFilePath;
std::optional<StartingSettings> settingsHeldInMemory;

namespace {

constexpr int kHighScorePosition = 55;
constexpr int kAdapterPosition = 71;
constexpr int kSpeedPosition = 73;

SettingsFile& settingsFile() {
    static SettingsFile file;
    return file;
}

// The record of a run held in memory: the file's bytes, header first.
std::string& heldRecord() {
    static std::string record;
    return record;
}

bool heldInMemory() {
    return settingsHeldInMemory.has_value();
}

std::string readField(int position, int length) {
    if (!heldInMemory()) return settingsFile().read(position, length);
    const std::string& record = heldRecord();
    const auto from = static_cast<std::size_t>(position - 1);
    std::string bytes = from < record.size() ? record.substr(from, length) : std::string();
    bytes.resize(static_cast<std::size_t>(length), '\0');
    return bytes;
}

// A save that was due and did not reach the file: the run's end says so.
bool saveLost = false;

// BASIC's text form of a number: a sign position (blank when not negative), then digits.
std::string numberText(int value) {
    return (value < 0 ? "" : " ") + std::to_string(value);
}

void writeField(int position, const std::string& bytes,
                SettingsFile::Durable durable = SettingsFile::Durable::Yes) {
    if (heldInMemory()) {
        std::string& record = heldRecord();
        const auto from = static_cast<std::size_t>(position - 1);
        if (record.size() < from + bytes.size()) record.resize(from + bytes.size(), '\0');
        record.replace(from, bytes.size(), bytes);
        return;
    }
    std::string reason;
    if (!settingsFile().write(position, bytes, reason, durable)) {
        // Once a run: the next save meets the same full disk or limit.
        if (!saveLost)
            reportProblem("could not write settings file " + settingsFilePath + ": " + reason);
        saveLost = true;
    }
}

// Goes on without the lock: an update that another copy may race is better than a hang.
void warnIfNotLocked(const SettingsFile::UpdateLock& lock) {
    if (!lock.held() && !heldInMemory())
        reportProblem("settings file " + settingsFilePath +
                      " is kept locked by another program; going on without waiting");
}

void giveUpTheFile(const std::string& reason) {
    gs.settingsFileOpen = 0;
    reportProblem("cannot use settings file " + settingsFilePath + ": " + reason +
                  "; high score and hardware choice will not be kept");
}

// BASIC's text form of a number right-aligned in a field of `width`; a number that fills
// the field goes without its sign position, as it reads back the same.
std::string fieldText(int value, std::size_t width) {
    std::string text = numberText(value);
    if (text.size() > width && text[0] == ' ') text.erase(0, 1);
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void holdRecord(const StartingSettings& values) {
    heldRecord() = settingsRecordText(values);
}

}  // namespace

std::string settingsRecordText(const StartingSettings& values) {
    std::string record = settingsHeaderLine();
    record.resize(kSpeedPosition, '\0');
    record.replace(kHighScorePosition - 1, 6, fieldText(values.highScore, 6));
    record.replace(kAdapterPosition - 1, 2, fieldText(values.adapterChoice, 2).substr(0, 2));
    record[kSpeedPosition - 1] = values.speedLetter.empty() ? '\0' : values.speedLetter[0];
    return record;
}

namespace {

void openSettingsFile() {
    if (heldInMemory()) {
        holdRecord(*settingsHeldInMemory);
        gs.settingsFileOpen = 1;
        return;
    }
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
    return gs.settingsFileOpen == 1 && (heldInMemory() || !settingsFile().readOnly());
}

// The save goes to the file that is there now, never into one deleted or emptied meanwhile.
bool reopenedIfReplaced() {
    if (heldInMemory()) return true;
    std::string reason;
    if (settingsFile().reopenIfReplaced(settingsFilePath, reason)) return true;
    giveUpTheFile(reason);
    saveLost = true;
    return false;
}

// Only a hand-edited file can hold more than 16 bits; it is read as the nearest that fits.
i16 storedHighScore() {
    return static_cast<i16>(toInt16Clamped(numericValue(readField(kHighScorePosition, 6))));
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
        gs.adapterChoice =
            static_cast<i16>(toInt16Clamped(numericValue(readField(kAdapterPosition, 2))));
        gs.speedLetter = readField(kSpeedPosition, 1);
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
    heldRecord().clear();
    gs.settingsFileOpen = 0;
}

StartingSettings readStartingSettings(const std::string& path) {
    SettingsFile file;
    std::string reason;
    StartingSettings values;
    if (!file.open(path, reason)) return values;
    values.highScore =
        static_cast<i16>(toInt16Clamped(numericValue(file.read(kHighScorePosition, 6))));
    values.adapterChoice =
        static_cast<i16>(toInt16Clamped(numericValue(file.read(kAdapterPosition, 2))));
    values.speedLetter = file.read(kSpeedPosition, 1);
    return values;
}

bool settingsSaveLost() {
    return saveLost;
}

}  // namespace vex
