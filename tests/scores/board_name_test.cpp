// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/board_name.h"

#include <gtest/gtest.h>

namespace vex::scores {
namespace {

// Checks how a JSON report turns into a high-score board's name, and which strings pass as such a
// name. report() builds a complete report that tests hand to boardFor as it is or alter first.
// isBoardName is tested on plain strings, since it sees only a name and no report.
nlohmann::json report(const char* adapter, const char* speed, int players, int number) {
    return {
        {"verified", true},
        {"setup", {{"adapter", adapter}, {"speed", speed}, {"high_score", 0}, {"number", number}}},
        {"players", players},
        {"scores", {10, 0}}};
}

TEST(BoardNameTest, ComesFromAdapterSpeedPlayersAndTheNumber) {
    EXPECT_EQ(boardFor(report("vga", "medium", 1, 0)), "vga-medium-1p");
    EXPECT_EQ(boardFor(report("cga", "low", 2, 0)), "cga-low-2p");
    EXPECT_EQ(boardFor(report("ega", "high", 1, 250)), "ega-high-1p-assisted");
    // A number of 0 or below leaves the speed's own busy loop.
    EXPECT_EQ(boardFor(report("ega", "high", 1, -5)), "ega-high-1p");
}

TEST(BoardNameTest, TheHardwarePlayedDecidesOverTheSetUpRead) {
    auto changed = report("vga", "medium", 1, 0);
    // The setup still says vga and medium, so cga-high shows that played wins for both parts; the
    // player count still comes from players.
    changed["played"] = {{"adapter", "cga"}, {"speed", "high"}};
    EXPECT_EQ(boardFor(changed), "cga-high-1p");
}

TEST(BoardNameTest, AReportWithoutAUsableSetUpHasNoBoard) {
    EXPECT_EQ(boardFor(report("vga", "medium", 3, 0)), std::nullopt);
    EXPECT_EQ(boardFor(report("vga", "medium", 0, 0)), std::nullopt);
    EXPECT_EQ(boardFor(report("../x", "medium", 1, 0)), std::nullopt);
    EXPECT_EQ(boardFor(report("VGA", "medium", 1, 0)), std::nullopt);
    EXPECT_EQ(boardFor(report("", "medium", 1, 0)), std::nullopt);
    auto noNumber = report("vga", "medium", 1, 0);
    // A missing number is not read as 0, which would have given vga-medium-1p.
    noNumber["setup"].erase("number");
    EXPECT_EQ(boardFor(noNumber), std::nullopt);
    EXPECT_EQ(boardFor(nlohmann::json::array()), std::nullopt);
    // Here setup is a string, not an object: the answer must still be nullopt, not a JSON type
    // exception.
    EXPECT_EQ(boardFor(nlohmann::json{{"setup", "vga"}, {"players", 1}}), std::nullopt);
}

TEST(BoardNameTest, RequestBoardNamesAreCheckedByShape) {
    for (const char* good : {"vga-medium-1p", "cga-low-2p", "ega-high-1p-assisted"}) {
        EXPECT_TRUE(isBoardName(good)) << good;
    }
    // "../../etc-passwd-1p" has the right three parts between its hyphens, so its characters must
    // be what rules it out.
    for (const char* bad :
         {"", "vga", "vga-medium", "vga-medium-3p", "vga-medium-1p-", "-medium-1p", "vga--1p",
          "vga-medium-1p-assisted-assisted", "vga-med'ium-1p", "vga-medium-1p;drop",
          "../../etc-passwd-1p", "-assisted"}) {
        EXPECT_FALSE(isBoardName(bad)) << bad;
    }
}

}  // namespace
}  // namespace vex::scores
