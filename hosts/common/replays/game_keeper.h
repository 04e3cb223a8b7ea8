// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "hosts/common/replays/replay_format.h"
#include "hosts/common/replays/replay_shelf.h"
#include "hosts/common/session/session.h"
#include "platform/host_port.h"

namespace vex::hosts {

// A game just played, as a replay.
struct KeptGame {
    std::string replay;
    int score = 0;  // the better player's
    bool highScore = false;
};

// Makes every game played a replay: the run from its start to the game's end, with the set-up
// it started from and the outcome. It is made at the first sync after the game's end, when the
// high score is saved already and every input up to then is in the record, so the replay ends
// where a headless run of it ends.
class GameKeeper {
  public:
    // `setup`: the set-up the session's run started from.
    GameKeeper(Session& session, const ReplaySetup& setup,
               std::function<void(const KeptGame&)> keep);
    ~GameKeeper();
    GameKeeper(const GameKeeper&) = delete;
    GameKeeper& operator=(const GameKeeper&) = delete;

    // The set-up changed in the middle of the run (the mouse switched in the menu), which no
    // replay can say: no later game of this run is kept, and that is one line.
    void setupChanged();

  private:
    void gameEnded();
    void keep(const platform::HostPort& machine, platform::GameTime now, bool highScore);

    Session& session_;
    std::string header_;
    std::function<void(const KeptGame&)> keep_;
    int bestBefore_;
    bool setupKept_ = true;
};

// Keeps each game on the shelf in `directory`; what cannot be kept is one line, once.
std::function<void(const KeptGame&)> keepOnShelf(std::string directory);

}  // namespace vex::hosts
