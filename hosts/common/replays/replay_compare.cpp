// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/replay_compare.h"

#include <algorithm>
#include <vector>

#include "hosts/common/files/decimal_time.h"

namespace vex::hosts {

namespace {

// Finds where two replay outcomes part and writes text as JSON strings. firstDifference walks the
// footer fields in the footer's order and then the checkpoints: the fields say what differs, the
// checkpoints say when, and both answers go into one OutcomeDifference. When only a checkpoint
// differs, checkText gives its numbers as the text shown for each side. jsonString stands apart
// and shares no state with the comparison.
std::string checkText(const ReplayCheckpoint& c) {
    return std::to_string(c.score1) + " " + std::to_string(c.score2) + " " +
           std::to_string(c.tones);
}

}  // namespace

std::optional<OutcomeDifference> firstDifference(const ReplayOutcome& expected,
                                                 const ReplayOutcome& got) {
    // Both sides are compared as the text they are reported in. The game time has all nine
    // decimals, so a difference of one nanosecond still shows.
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> fields = {
        {"players", {std::to_string(expected.players), std::to_string(got.players)}},
        {"score 1", {std::to_string(expected.score1), std::to_string(got.score1)}},
        {"score 2", {std::to_string(expected.score2), std::to_string(got.score2)}},
        {"game-time", {formatSeconds9(expected.gameTime), formatSeconds9(got.gameTime)}},
        {"dump-sha256", {expected.dumpSha256, got.dumpSha256}},
        {"tones-sha256", {expected.tonesSha256, got.tonesSha256}},
    };
    std::optional<OutcomeDifference> found;
    for (const auto& [field, values] : fields)
        if (values.first != values.second) {
            found = OutcomeDifference{field, values.first, values.second, 0};
            break;
        }
    // The checkpoints tell when; where they all agree, the footer alone tells what. A footer
    // without any (they only tell where runs part) has none to compare.
    const auto& a = expected.checkpoints;
    const auto& b = got.checkpoints;
    const std::size_t common = std::min(a.size(), b.size());
    std::optional<std::size_t> parted;
    for (std::size_t i = 0; i < common && !parted; ++i)
        if (a[i] != b[i]) parted = i;
    // One list is longer and the shared part agrees, so the runs part at the first checkpoint only
    // one of them has: 3 against 5 gives index 3.
    if (!parted && a.size() != b.size() && !a.empty()) parted = common;
    if (!found && !parted) return std::nullopt;
    if (!found) {
        const std::size_t i = *parted;
        // parted is below the length of at least one list, so when a is too short, b has this
        // entry.
        const platform::GameTime at = i < a.size() ? a[i].at : b[i].at;
        found = OutcomeDifference{"check " + formatSeconds(at),
                                  i < a.size() ? checkText(a[i]) : "(none)",
                                  i < b.size() ? checkText(b[i]) : "(none)", 0};
    }
    // Without a parted checkpoint the time is the end of the shorter run.
    found->at = std::min(expected.gameTime, got.gameTime);
    if (parted) {
        const std::size_t i = *parted;
        found->at = i < a.size() ? a[i].at : b[i].at;
    }
    return found;
}

std::string jsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        // Unsigned, so bytes from 0x80 up do not compare as negative and the shift below gives an
        // index from 0 to 15.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            // Bytes past ASCII too: a name that is not UTF-8 must not break the JSON.
            // (Read back, they are Latin-1.)
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace vex::hosts
