// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "game/settings/settings_file.h"
#include "hosts/web/stored_record.h"

namespace vex::hosts {
namespace {

// Checks how a stored settings record is accepted, searched for a hardware choice and merged
// before it is stored again. The records are built as the header line, a six-character high score,
// four spaces, six NULs and three characters for adapter and speed, so a case changes just the
// part it is about. Accepting gives back the text itself or nothing, and tells damage from a first
// visit by the warning.
std::string record(const std::string& highScore, const std::string& adapterAndSpeed) {
    return settingsHeaderLine() + highScore + std::string(4, ' ') + std::string(6, '\0') +
           adapterAndSpeed;
}

TEST(StoredRecord, TakesARecordAndRefusesDamagedText) {
    std::string warning;
    const std::string good = record("  1500", " 2m");
    // After the header come 6 + 4 + 6 + 3 = 19 characters; a layout that no longer fits stops the
    // test here.
    ASSERT_EQ(good.size(), kStoredRecordLength);
    EXPECT_EQ(acceptStoredRecord(good, warning), good);
    EXPECT_EQ(warning, "");
    // A first visit's record, before any hardware choice, is one too.
    const std::string fresh = record(std::string(6, ' '), std::string(3, '\0'));
    EXPECT_EQ(acceptStoredRecord(fresh, warning), fresh);

    // No record, or an empty one as with an empty settings file, is a first visit, not damage.
    for (const std::optional<std::string>& none : {std::optional<std::string>(), {std::string()}}) {
        // A leftover text shows that the call itself clears the warning.
        warning = "stale";
        EXPECT_EQ(acceptStoredRecord(none, warning), std::nullopt);
        EXPECT_EQ(warning, "");
    }

    std::string otherHeader = good;
    otherHeader[0] = 'W';
    std::string highByte = good;
    highByte[60] = '\xff';
    for (const std::string& damaged :
         {good.substr(0, 72), good + " ", otherHeader, highByte, std::string("hello")}) {
        EXPECT_EQ(acceptStoredRecord(damaged, warning), std::nullopt);
        EXPECT_NE(warning.find("damaged"), std::string::npos);
    }
}

TEST(StoredRecord, HoldsAHardwareChoiceOnceAdapterAndSpeedAreWritten) {
    EXPECT_TRUE(holdsHardwareChoice(record("  1500", " 2m")));
    EXPECT_TRUE(holdsHardwareChoice(record(std::string(6, ' '), "10s")));
    EXPECT_FALSE(holdsHardwareChoice(record(std::string(6, ' '), std::string(3, '\0'))));
    // Two of the three characters are not yet a choice.
    EXPECT_FALSE(holdsHardwareChoice(record("  1500", std::string(" 2") + '\0')));
    EXPECT_FALSE(
        holdsHardwareChoice("damaged text that happens to be long enough to pass for one"));
}

TEST(StoredRecord, NeverLowersTheStoredHighScore) {
    const std::string game = record("   120", " 1f");
    // The larger score wins, 5000 over 120, while adapter and speed come from the first argument.
    EXPECT_EQ(recordToStore(game, record("  5000", " 2m")), record("  5000", " 1f"));
    EXPECT_EQ(recordToStore(game, record("    60", " 2m")), game);
    EXPECT_EQ(recordToStore(game, std::nullopt), game);
    EXPECT_EQ(recordToStore(game, std::string("damaged")), game);
}

}  // namespace
}  // namespace vex::hosts
