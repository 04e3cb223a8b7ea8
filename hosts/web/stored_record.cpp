// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/stored_record.h"

#include "game/settings/numeric_text.h"
#include "game/settings/settings_file.h"

namespace vex::hosts {

namespace {

constexpr std::size_t kHighScoreAt = 54;  // position 55, counted from 0
constexpr std::size_t kHighScoreLength = 6;
constexpr std::size_t kHardwareChoiceAt = 70;  // the adapter's two places and the speed letter

bool isRecord(const std::string& text) {
    const std::string header = settingsHeaderLine();
    if (text.size() != kStoredRecordLength || text.compare(0, header.size(), header) != 0)
        return false;
    // Zero bytes pass, since fields the game has not written yet hold them; the 0xFF that
    // vexLoadRecord puts for a character beyond a byte fails here.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Call only after isRecord: substr throws on a text shorter than 54 characters.
int highScoreOf(const std::string& record) {
    return toInt16Clamped(numericValue(record.substr(kHighScoreAt, kHighScoreLength)));
}

}  // namespace

std::optional<std::string> acceptStoredRecord(const std::optional<std::string>& stored,
                                              std::string& warning) {
    // StoredSettings::prepare takes a non-empty warning as the sign to set the record aside, so no
    // old text may remain.
    warning.clear();
    if (!stored || stored->empty()) return std::nullopt;
    if (isRecord(*stored)) return stored;
    warning =
        "the stored settings record (vexaron.dat) is damaged; it is set aside as "
        "vexaron.dat.damaged until a good one is stored, and the game starts with a fresh one";
    return std::nullopt;
}

std::string recordToStore(const std::string& record, const std::optional<std::string>& stored) {
    std::string out = record;
    // On a tie the game's own field stays. With 900 stored and 500 in `record`, only the six score
    // characters are copied, so the length stays 73.
    if (stored && isRecord(*stored) && isRecord(record) &&
        highScoreOf(*stored) > highScoreOf(record))
        out.replace(kHighScoreAt, kHighScoreLength, stored->substr(kHighScoreAt, kHighScoreLength));
    return out;
}

bool holdsHardwareChoice(const std::string& record) {
    // The search covers positions 70 to 72, where one zero byte means no full choice yet. The
    // length check matters: a shorter text would find no zero and pass.
    return isRecord(record) && record.find('\0', kHardwareChoiceAt) == std::string::npos;
}

}  // namespace vex::hosts
