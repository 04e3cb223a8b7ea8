// SPDX-License-Identifier: GPL-3.0-or-later
// Where the screenshot key puts its pictures.
#include <gtest/gtest.h>

#include <set>

#include "hosts/common/files/screenshot_path.h"

namespace vex::hosts {
namespace {

TEST(ScreenshotPath, FolderFromPicturesDir) {
    EXPECT_EQ(screenshotDirectory(nullptr), ".");
    EXPECT_EQ(screenshotDirectory(""), ".");
    EXPECT_EQ(screenshotDirectory("/home/ann/Pictures"), "/home/ann/Pictures/vexaron");
    EXPECT_EQ(screenshotDirectory("/home/ann/Pictures/"), "/home/ann/Pictures/vexaron");
}

TEST(ScreenshotPath, TimeStampedAndNeverOverwrites) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    std::set<std::string> taken;
    auto exists = [&](const std::string& path) { return taken.count(path) != 0; };
    EXPECT_EQ(screenshotPath("shots", when, exists), "shots/vexaron-20240307-090503.png");
    taken.insert("shots/vexaron-20240307-090503.png");
    EXPECT_EQ(screenshotPath("shots", when, exists), "shots/vexaron-20240307-090503-2.png");
    taken.insert("shots/vexaron-20240307-090503-2.png");
    EXPECT_EQ(screenshotPath("shots", when, exists), "shots/vexaron-20240307-090503-3.png");
}

}  // namespace
}  // namespace vex::hosts
