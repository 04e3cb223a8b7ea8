// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/prefs/scores_page.h"

#include <algorithm>

namespace vex::hosts {

namespace {

// Rows shown at once; the list scrolls with the highlight. The overlay must fit the picture.
constexpr int kShownRows = 10;
// Counted in glyphs shown, not in bytes of the name.
constexpr std::size_t kNameColumns = 16;
// The foot line and a fetch's problem are both cut to this length, as their text comes from
// outside the page.
constexpr std::size_t kFootColumns = 36;

// The 8x8 font has no glyph for most of Unicode: a name's letters beyond ASCII show as '?'.
std::string shownName(const std::string& name) {
    std::string shown;
    // Each character gives one glyph: "Zoë" is four bytes, and the second byte of its last letter
    // is skipped, so it shows as "Zo?". A control byte shows as '?' too.
    for (std::size_t i = 0; i < name.size() && shown.size() < kNameColumns; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x20 && byte < 0x7f)
            shown += static_cast<char>(byte);
        else if ((byte & 0xc0) != 0x80)  // the first byte of a character only
            shown += '?';
    }
    return shown;
}

// Text already as wide as asked comes back uncut. The test also keeps the unsigned subtraction
// from wrapping round.
std::string padLeft(std::string text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The heads and the rows both go through here, which is what keeps them aligned. The name is cut
// or padded to its width, but a rank over 3 characters or a score over 7 pushes the rest to the
// right.
std::string columns(const std::string& rank, std::string name, const std::string& score,
                    const std::string& last) {
    name.resize(kNameColumns, ' ');
    return padLeft(rank, 3) + "  " + name + "  " + padLeft(score, 7) + "  " + last;
}

std::string rowText(const ScoreRow& row) {
    return columns(std::to_string(row.rank), shownName(row.name), std::to_string(row.score),
                   "Watch");
}

}  // namespace

// Built once, on the first call, and constant afterwards, so the worker and the menu can both read
// it without the lock. The nested loops give 3 x 3 x 2 x 2 = 36 names, from "cga-low-1p" and
// "cga-low-2p" to "vga-high-2p-assisted".
const std::vector<std::string>& allBoards() {
    static const std::vector<std::string> boards = [] {
        std::vector<std::string> names;
        for (const char* adapter : {"cga", "ega", "vga"})
            for (const char* speed : {"low", "medium", "high"})
                for (const char* assisted : {"", "-assisted"})
                    for (const char* players : {"1p", "2p"})
                        names.push_back(std::string(adapter) + "-" + speed + "-" + players +
                                        assisted);
        return names;
    }();
    return boards;
}

ScoresPage::ScoresPage(Fetch fetch, Watch watch, CurrentBoard current)
    : fetch_(std::move(fetch)), watch_(std::move(watch)), current_(std::move(current)) {
    // Started in the body, when the lock, the condition and the flags that work() uses have all
    // been constructed.
    worker_ = std::thread([this] { work(); });
}

ScoresPage::~ScoresPage() {
    finish();
}

// Drops a job not yet begun and waits for one under way. A second call finds nothing to join, so
// the destructor may follow an explicit call. It must not be called from the fetch or watch
// function, which run on the thread being joined.
void ScoresPage::finish() {
    {
        std::lock_guard hold(lock_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ScoresPage::show() {
    // Asked before the lock is taken, so the caller's function never runs with it held. A board
    // that is not in the list opens the page at the first one.
    const std::string wanted = current_();
    const auto& boards = allBoards();
    const auto found = std::find(boards.begin(), boards.end(), wanted);
    std::lock_guard hold(lock_);
    boardIndex_ = found == boards.end() ? 0 : static_cast<std::size_t>(found - boards.begin());
    selected_ = 0;
    foot_.clear();
    start({boards[boardIndex_], std::nullopt});
}

// Needs the lock held. There is one pending slot, not a queue: a newer job replaces one the worker
// has not taken yet, so paging quickly through boards does not fetch each of them. A fetch also
// clears the old rows at once, so they never stand under the new board's name.
void ScoresPage::start(Job job) {
    if (!job.row) {
        fetching_ = true;
        shown_ = {};
    }
    pending_ = std::move(job);
    wake_.notify_all();
}

void ScoresPage::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) return;
            job = std::move(*pending_);
            pending_.reset();
            // Set under the same lock that empties pending_, so choose() sees a watch as either
            // pending or running, with no gap in which a second could start.
            if (job.row) watching_ = true;
        }
        if (job.row) {
            const std::string line = watch_(*job.row);
            std::lock_guard hold(lock_);
            watching_ = false;
            foot_ = line.substr(0, kFootColumns);
            continue;
        }
        // Runs without the lock, as watch_ does above, so keys and drawing go on meanwhile. The
        // state may have changed by the time it returns, hence the checks that follow.
        FetchedBoard fetched = fetch_(job.board);
        std::lock_guard hold(lock_);
        // A board asked for since is fetched next; this one is no longer wanted.
        if (pending_ && !pending_->row) continue;
        if (job.board != allBoards()[boardIndex_]) continue;
        fetching_ = false;
        shown_ = std::move(fetched);
        if (!shown_.rows) shown_.problem = shown_.problem.substr(0, kFootColumns);
        selected_ = std::min(selected_, rowCount() + 1);
    }
}

int ScoresPage::rowCount() const {
    return shown_.rows ? static_cast<int>(shown_.rows->size()) : 0;
}

// Lines: the title, the board, the column heads and the rows shown (or one line of how the
// fetch stands), Back, the foot.
int ScoresPage::rowsTop() const {
    return rowCount() > 0 ? 3 : 2;
}

// Counts at least one line between the top and Back: with no rows, that is the line telling how
// the fetch stands. This has to match what lines() puts out, or clicks land on the wrong entry.
int ScoresPage::backLine() const {
    return rowsTop() + std::max(std::min(rowCount(), kShownRows), 1);
}

int ScoresPage::firstShown() const {
    // The highlighted row is on the page, as low as it can be.
    const int row = selected_ - 1;
    if (row < kShownRows) return 0;
    // With 25 rows and selected_ at 12, row is 11 and the page starts at row 2. On Back, row is
    // 25, and the limit of 15 keeps the last ten rows in view.
    return std::min(row - kShownRows + 1, std::max(0, rowCount() - kShownRows));
}

std::string ScoresPage::board() const {
    std::lock_guard hold(lock_);
    return allBoards()[boardIndex_];
}

ScoresPage::Answer ScoresPage::press(MenuKey key) {
    std::lock_guard hold(lock_);
    // The rows plus the board line and Back. Up from the board line wraps to Back, and Down from
    // Back wraps to the board line.
    const int entries = rowCount() + 2;
    switch (key) {
        case MenuKey::Up:
            selected_ = (selected_ + entries - 1) % entries;
            return Answer::Changed;
        case MenuKey::Down:
            selected_ = (selected_ + 1) % entries;
            return Answer::Changed;
        case MenuKey::Left:
            return choose(0, -1);
        case MenuKey::Right:
            return choose(0, +1);
        case MenuKey::Choose:
            return choose(selected_, 0);
        case MenuKey::Back:
            return Answer::Leave;
    }
    return Answer::Same;
}

// Needs the lock held, and must not call the public methods, since the mutex is not recursive.
ScoresPage::Answer ScoresPage::choose(int entry, int direction) {
    const int rows = rowCount();
    if (entry == rows + 1) return Answer::Leave;
    if (entry == 0) {
        // Left and Right, on any line, go through the boards; choosing the board line goes on.
        const auto count = allBoards().size();
        // The index is unsigned, so a step back is made by adding count - 1: from 0, (0 + 36 + 35)
        // % 36 = 35.
        boardIndex_ = (boardIndex_ + count + (direction < 0 ? count - 1 : 1)) % count;
        selected_ = 0;
        start({allBoards()[boardIndex_], std::nullopt});
        return Answer::Changed;
    }
    if (direction != 0) return choose(0, direction);
    if (watching_ || (pending_ && pending_->row)) {
        foot_ = "Already watching one";
        return Answer::Changed;
    }
    const ScoreRow& row = (*shown_.rows)[static_cast<std::size_t>(entry - 1)];
    foot_ = ("Watching " + shownName(row.name) + "...").substr(0, kFootColumns);
    // The job takes its own copy of the row, because shown_ may be cleared by a change of board
    // while the entry is still being watched.
    start({"", row});
    return Answer::Changed;
}

ScoresPage::Answer ScoresPage::point(int line, bool click) {
    std::lock_guard hold(lock_);
    const int rows = rowCount();
    int entry = -1;
    if (line == 1) entry = 0;
    if (line >= rowsTop() && line < rowsTop() + std::min(rows, kShownRows))
        entry = firstShown() + line - rowsTop() + 1;
    if (line == backLine()) entry = rows + 1;
    if (entry < 0) return Answer::Same;
    const bool moved = entry != selected_;
    selected_ = entry;
    if (click) return choose(entry, 0);
    return moved ? Answer::Changed : Answer::Same;
}

// Builds the page from one locked look at the state, so a fetch ending meanwhile can't mix two
// boards. The order and number of lines are what rowsTop(), backLine() and point() count on.
std::vector<MenuLine> ScoresPage::lines() const {
    std::lock_guard hold(lock_);
    std::vector<MenuLine> out;
    out.push_back({"HIGH SCORES", false});
    out.push_back({"Board  < " + allBoards()[boardIndex_] + " >", true});
    const int rows = rowCount();
    if (rows > 0) out.push_back({columns("#", "Name", "Score", ""), false});
    if (fetching_)
        out.push_back({"Fetching...", false});
    else if (!shown_.rows)
        out.push_back({shown_.problem, false});
    else if (rows == 0)
        out.push_back({"No entries yet", false});
    const int first = firstShown();
    for (int i = first; i < std::min(rows, first + kShownRows); ++i)
        out.push_back({rowText((*shown_.rows)[static_cast<std::size_t>(i)]), true});
    out.push_back({"Back", true});
    out.push_back({!foot_.empty() ? foot_
                   : rows > 0     ? "Enter: watch  Left, Right: board"
                                  : "Left, Right: another board",
                   false});
    return out;
}

// The inverse of point(): with 25 rows and selected_ at 12 the page starts at row 2, so the line
// is 3 + 12 - 1 - 2 = 12, just above Back at 13.
int ScoresPage::selectedLine() const {
    std::lock_guard hold(lock_);
    if (selected_ == 0) return 1;
    if (selected_ == rowCount() + 1) return backLine();
    return rowsTop() + selected_ - 1 - firstShown();
}

}  // namespace vex::hosts
