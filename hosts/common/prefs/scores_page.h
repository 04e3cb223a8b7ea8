// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/prefs/menu_line.h"

namespace vex::hosts {

struct ScoreRow {
    int rank = 0;
    long long score = 0;
    std::string name;
    std::string id;
};

// A board as the server gave it, or why there is none.
struct FetchedBoard {
    std::optional<std::vector<ScoreRow>> rows;
    std::string problem;  // one line, when rows is empty
};

// The boards a player may look at, in the order Left and Right go through them: every
// adapter, speed and player count, with and without a busy-loop number.
const std::vector<std::string>& allBoards();

// The high-score table as a page of the options menu: a board, best first, with Watch on each
// row. Fetching the board and watching an entry are the program's (they need the network) and
// run on a thread of this page's own, one at a time, so the game and the menu never wait for
// them; what they bring shows the next time the menu is drawn.
class ScoresPage {
  public:
    using Fetch = std::function<FetchedBoard(const std::string& board)>;
    // Plays the entry; returns the line to show once it is over.
    using Watch = std::function<std::string(const ScoreRow& row)>;
    // The board of the set-up being played, for the page to open at.
    using CurrentBoard = std::function<std::string()>;

    ScoresPage(Fetch fetch, Watch watch, CurrentBoard current);
    ~ScoresPage();
    ScoresPage(const ScoresPage&) = delete;
    ScoresPage& operator=(const ScoresPage&) = delete;

    // The page opens at the board being played and fetches it afresh.
    void show();
    enum class Answer { Same, Changed, Leave };
    Answer press(MenuKey key);
    // A click or the pointer moved over line `line` of lines().
    Answer point(int line, bool click);

    std::vector<MenuLine> lines() const;
    int selectedLine() const;
    std::string board() const;
    // Waits for a fetch or a watch under way (their own timeouts bound them).
    void finish();

  private:
    struct Job {
        std::string board;  // a fetch of it, when row is empty
        std::optional<ScoreRow> row;
    };
    void start(Job job);
    void work();
    void fetchBoard();
    Answer choose(int entry, int direction);
    int rowCount() const;  // with the lock held
    int firstShown() const;
    int rowsTop() const;
    int backLine() const;

    Fetch fetch_;
    Watch watch_;
    CurrentBoard current_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool stopping_ = false;
    bool fetching_ = false;
    bool watching_ = false;
    std::size_t boardIndex_ = 0;
    FetchedBoard shown_;
    std::string foot_;
    int selected_ = 0;  // 0: the board line; 1..rows: a row; rows + 1: Back
    std::thread worker_;
};

}  // namespace vex::hosts
