// SPDX-License-Identifier: GPL-3.0-or-later
// The high-score table in the options menu: what it fetches and plays runs on a thread of its
// own, so that the menu answers while the server is slow, and its rows, boards and Watch go
// to the entry the player points at.
#include "hosts/common/prefs/scores_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/prefs/options_menu.h"

namespace vex::hosts {
namespace {

// A gate the page's thread waits at until the test opens it, and what went through it.
class Gate {
  public:
    void open() {
        std::lock_guard hold(lock_);
        opened_ = true;
        changed_.notify_all();
    }
    void pass(const std::string& what) {
        std::unique_lock hold(lock_);
        asked_.push_back(what);
        changed_.notify_all();
        changed_.wait(hold, [this] { return opened_; });
    }
    std::vector<std::string> asked() {
        std::lock_guard hold(lock_);
        return asked_;
    }
    bool waitForAsked(std::size_t count) {
        std::unique_lock hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(10),
                                 [&] { return asked_.size() >= count; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool opened_ = false;
    std::vector<std::string> asked_;
};

std::vector<ScoreRow> rowsNamed(int count, const std::string& prefix) {
    std::vector<ScoreRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({i, 1000 - 10 * i, prefix + std::to_string(i), "id" + std::to_string(i)});
    return rows;
}

std::vector<std::string> texts(const ScoresPage& page) {
    std::vector<std::string> out;
    for (const MenuLine& line : page.lines()) out.push_back(line.text);
    return out;
}

bool shows(const ScoresPage& page, const std::string& text) {
    for (const std::string& line : texts(page))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The page's thread brings its answer soon; the test looks until it shows.
bool comesToShow(const ScoresPage& page, const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
        if (shows(page, text)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string selectedText(const ScoresPage& page) {
    return page.lines()[static_cast<std::size_t>(page.selectedLine())].text;
}

TEST(ScoresPage, TheMenuAnswersWhileTheBoardIsFetchedAndTheRowsShowBestFirstWhenTheyCome) {
    Gate server;
    ScoresPage page(
        [&](const std::string& board) {
            server.pass(board);
            FetchedBoard fetched;
            fetched.rows = std::vector<ScoreRow>{{1, 1230, "Ace", "a1"}, {2, 40, "Bee", "b2"}};
            return fetched;
        },
        [](const ScoreRow&) { return std::string(); }, [] { return std::string("ega-high-1p"); });
    page.show();
    ASSERT_TRUE(server.waitForAsked(1));
    // The fetch is held up; the page is not.
    EXPECT_TRUE(shows(page, "Fetching..."));
    EXPECT_TRUE(shows(page, "< ega-high-1p >"));
    EXPECT_EQ(page.press(MenuKey::Down), ScoresPage::Answer::Changed);
    EXPECT_EQ(server.asked(), std::vector<std::string>{"ega-high-1p"});

    server.open();
    ASSERT_TRUE(comesToShow(page, "Ace"));
    const std::vector<std::string> lines = texts(page);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "HIGH SCORES");
    EXPECT_EQ(lines[3], "  1  Ace                  1230  Watch");
    EXPECT_EQ(lines[4], "  2  Bee                    40  Watch");
    EXPECT_EQ(lines[5], "Back");
    EXPECT_FALSE(shows(page, "Fetching..."));
}

TEST(ScoresPage, AServerOutOfReachIsOneLineAndBackStillLeaves) {
    ScoresPage page(
        [](const std::string&) {
            FetchedBoard fetched;
            fetched.problem = "The server cannot be reached";
            return fetched;
        },
        [](const ScoreRow&) { return std::string(); }, [] { return std::string("vga-low-1p"); });
    page.show();
    ASSERT_TRUE(comesToShow(page, "The server cannot be reached"));
    EXPECT_EQ(texts(page).size(), 5u);  // title, board, the line, Back, foot
    // No row to watch: Down goes from the board to Back.
    page.press(MenuKey::Down);
    EXPECT_EQ(selectedText(page), "Back");
    EXPECT_EQ(page.press(MenuKey::Choose), ScoresPage::Answer::Leave);
    EXPECT_EQ(page.press(MenuKey::Back), ScoresPage::Answer::Leave);
}

TEST(ScoresPage, LeftAndRightGoRoundTheBoardsAndAnAnswerForAnEarlierBoardIsNotShown) {
    Gate firstAnswer;
    ScoresPage page(
        [&](const std::string& board) {
            FetchedBoard fetched;
            if (board == "vga-high-1p") {
                firstAnswer.pass(board);
                fetched.rows = rowsNamed(1, "Old");
            } else {
                fetched.rows = rowsNamed(1, board == "vga-high-2p-assisted" ? "New" : "Passed");
            }
            return fetched;
        },
        [](const ScoreRow&) { return std::string(); }, [] { return std::string("vga-high-1p"); });
    page.show();
    ASSERT_TRUE(firstAnswer.waitForAsked(1));
    // The last board; Right goes round to the first.
    EXPECT_EQ(allBoards().back(), "vga-high-2p-assisted");
    page.press(MenuKey::Right);
    EXPECT_EQ(page.board(), "vga-high-2p");
    page.press(MenuKey::Right);
    page.press(MenuKey::Right);
    page.press(MenuKey::Right);
    EXPECT_EQ(page.board(), "cga-low-1p");
    page.press(MenuKey::Left);
    EXPECT_EQ(page.board(), "vga-high-2p-assisted");
    firstAnswer.open();
    ASSERT_TRUE(comesToShow(page, "New1"));
    EXPECT_FALSE(shows(page, "Old1"));

    // The page opens again at the board being played, whatever was looked at last.
    page.show();
    EXPECT_EQ(page.board(), "vga-high-1p");
}

TEST(ScoresPage, ALongBoardScrollsWithTheHighlightAndWatchGoesToTheRowChosen) {
    Gate player;
    std::vector<std::string> watched;
    ScoresPage page(
        [](const std::string&) {
            FetchedBoard fetched;
            fetched.rows = rowsNamed(25, "P");
            return fetched;
        },
        [&](const ScoreRow& row) {
            player.pass(row.id);
            return std::string("Watched " + row.name);
        },
        [] { return std::string("cga-low-1p"); });
    page.show();
    ASSERT_TRUE(comesToShow(page, "P1 "));
    EXPECT_FALSE(shows(page, "P11 "));  // ten rows at a time

    // Up from the board line goes round to Back, then to the last row, which scrolls in.
    page.press(MenuKey::Up);
    EXPECT_EQ(selectedText(page), "Back");
    page.press(MenuKey::Up);
    EXPECT_NE(selectedText(page).find("P25 "), std::string::npos) << selectedText(page);
    EXPECT_TRUE(shows(page, "P16 "));
    EXPECT_FALSE(shows(page, "P15 "));
    EXPECT_LE(texts(page).size(), 15u);

    // A click on a row shown watches that row, on the page's thread.
    const std::vector<std::string> lines = texts(page);
    int line = 0;
    while (lines[static_cast<std::size_t>(line)].find("P20 ") == std::string::npos) ++line;
    EXPECT_EQ(page.point(line, true), ScoresPage::Answer::Changed);
    ASSERT_TRUE(player.waitForAsked(1));
    EXPECT_EQ(player.asked(), std::vector<std::string>{"id20"});
    EXPECT_TRUE(shows(page, "Watching P20..."));
    // One at a time.
    page.press(MenuKey::Choose);
    EXPECT_TRUE(shows(page, "Already watching one"));
    player.open();
    ASSERT_TRUE(comesToShow(page, "Watched P20"));
    EXPECT_EQ(player.asked().size(), 1u);
}

TEST(ScoresPage, TheOptionsMenuOpensItOnlyWhenThereIsAServerAndComesBackToItsEntry) {
    HostSync sync;
    OptionsMenu menu(sync);
    WindowSettings settings;
    auto entryOf = [&](const std::string& text) {
        const auto lines = menu.lines(settings);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text == text) return static_cast<int>(i);
        return -1;
    };
    menu.open();
    EXPECT_EQ(entryOf("High scores..."), -1);

    ScoresPage page(
        [](const std::string&) {
            FetchedBoard fetched;
            fetched.rows = rowsNamed(2, "R");
            return fetched;
        },
        [](const ScoreRow&) { return std::string(); }, [] { return std::string("vga-low-1p"); });
    menu.offerScores(&page);
    const int entry = entryOf("High scores...");
    ASSERT_GT(entry, 0);
    while (menu.selectedLine() != entry) menu.press(MenuKey::Down, settings);
    menu.press(MenuKey::Choose, settings);
    EXPECT_EQ(menu.lines(settings)[0].text, "HIGH SCORES");
    // The menu's keys drive the page: Left goes to another board, not the volume.
    const int volume = settings.volume;
    menu.press(MenuKey::Left, settings);
    EXPECT_EQ(page.board(), "ega-high-2p-assisted");
    EXPECT_EQ(settings.volume, volume);
    menu.press(MenuKey::Back, settings);
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.lines(settings)[static_cast<std::size_t>(menu.selectedLine())].text,
              "High scores...");
}

}  // namespace
}  // namespace vex::hosts
