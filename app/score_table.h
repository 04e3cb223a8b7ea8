// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>

#include "hosts/common/prefs/scores_page.h"

namespace vex::app {

// The window's high-score table: the F1 menu's page, fed by the server at `server`. Watch
// fetches the entry's replay and plays it with `vexaron --watch` in a process of its own (a
// window of its own): the game running here holds all the game's state, which a second game
// in this process would share, so it stands still under the menu meanwhile and goes on as it
// was.
class ScoreTable {
  public:
    // `fontDir`: the run's --font-dir, handed on to the watching process.
    ScoreTable(std::string server, std::string fontDir, hosts::ScoresPage::CurrentBoard current);
    ~ScoreTable();
    ScoreTable(const ScoreTable&) = delete;
    ScoreTable& operator=(const ScoreTable&) = delete;

    hosts::ScoresPage& page() { return *page_; }
    // At the program's end: a watch still going is ended.
    void finish();

  private:
    std::string watch(const hosts::ScoreRow& row);

    std::string server_, fontDir_;
    std::atomic<pid_t> watching_{-1};
    std::atomic<bool> finishing_{false};
    std::unique_ptr<hosts::ScoresPage> page_;
};

}  // namespace vex::app
