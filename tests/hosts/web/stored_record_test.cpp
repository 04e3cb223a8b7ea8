// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "game/settings/settings_file.h"
#include "hosts/web/stored_record.h"

namespace vex::hosts {
namespace {

std::string record(const std::string& highScore, const std::string& adapterAndSpeed) {
    return settingsHeaderLine() + highScore + std::string(4, ' ') + std::string(6, '\0') +
           adapterAndSpeed;
}

TEST(StoredRecord, TakesARecordAndRefusesDamagedText) {
    std::string warning;
    const std::string good = record("  1500", " 2m");
    ASSERT_EQ(good.size(), kStoredRecordLength);
    EXPECT_EQ(acceptStoredRecord(good, warning), good);
    EXPECT_EQ(warning, "");
    // A first visit's record, before any hardware choice, is one too.
    const std::string fresh = record(std::string(6, ' '), std::string(3, '\0'));
    EXPECT_EQ(acceptStoredRecord(fresh, warning), fresh);

    EXPECT_EQ(acceptStoredRecord(std::nullopt, warning), std::nullopt);
    EXPECT_EQ(warning, "") << "no record is a first visit, not damage";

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

TEST(StoredRecord, NeverLowersTheStoredHighScore) {
    const std::string game = record("   120", " 1f");
    EXPECT_EQ(recordToStore(game, record("  5000", " 2m")), record("  5000", " 1f"));
    EXPECT_EQ(recordToStore(game, record("    60", " 2m")), game);
    EXPECT_EQ(recordToStore(game, std::nullopt), game);
    EXPECT_EQ(recordToStore(game, std::string("damaged")), game);
}

}  // namespace
}  // namespace vex::hosts
