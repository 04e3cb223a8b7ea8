// SPDX-License-Identifier: GPL-3.0-or-later
// Where the screenshot key puts its pictures.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "hosts/common/files/screenshot_path.h"

namespace vex::hosts {
namespace {

// The pictures folder when there is one, else the data home; never the current directory.
TEST(ScreenshotPath, FolderFromPicturesOrDataHome) {
    using Folder = std::optional<std::string>;
    struct Case {
        Folder pictures, dataHome, shots;
    };
    // An empty folder counts as none, and slashes at the end are dropped: "/data//" gives
    // "/data/vexaron/screenshots", while "/" keeps its one slash. Only the data home gets the
    // extra "screenshots" level.
    const Case cases[] = {
        {"/home/ann/Pictures", "/home/ann/.local/share", "/home/ann/Pictures/vexaron"},
        {"/home/ann/Pictures/", std::nullopt, "/home/ann/Pictures/vexaron"},
        {std::nullopt, "/home/ann/.local/share", "/home/ann/.local/share/vexaron/screenshots"},
        {"", "/data//", "/data/vexaron/screenshots"},
        {std::nullopt, "/", "/vexaron/screenshots"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenshotDirectory(c.pictures, c.dataHome), c.shots)
            << c.pictures.value_or("(none)") << " " << c.dataHome.value_or("(none)");
}

// The path function asks a callback whether a name is in use, so a set of names can take the place
// of the disk.
TEST(ScreenshotPath, TimeStampedAndNeverOverwrites) {
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so month 2 is the 03 in the name.
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    std::set<std::string> taken;
    // The set is captured by reference, so names added later are seen by the same callback.
    auto exists = [&](const std::string& path) { return taken.count(path) != 0; };
    EXPECT_EQ(screenshotPath("shots", when, exists), "shots/vexaron-20240307-090503.png");
    taken.insert("shots/vexaron-20240307-090503.png");
    // The first picture of a second has no number, and the next one is 2. With both taken, the
    // search goes on to 3.
    EXPECT_EQ(screenshotPath("shots", when, exists), "shots/vexaron-20240307-090503-2.png");
    taken.insert("shots/vexaron-20240307-090503-2.png");
    EXPECT_EQ(screenshotPath("shots", when, exists), "shots/vexaron-20240307-090503-3.png");
}

}  // namespace
}  // namespace vex::hosts
