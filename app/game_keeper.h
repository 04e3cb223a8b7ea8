// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "hosts/common/replays/replay_format.h"
#include "hosts/common/replays/replay_shelf.h"
#include "hosts/common/session/session.h"
#include "platform/host_port.h"

namespace vex::app {

// Keeps every game the window plays as a replay on the shelf: the run from its start to the
// game's end, with the set-up it started from and the outcome. The game is written at the
// first sync after its end, when the high score is saved already and every input up to then
// is in the record, so the replay ends where a headless run of it ends.
class GameKeeper {
  public:
    GameKeeper(hosts::Session& session, const hosts::ReplaySetup& setup, std::string directory);
    ~GameKeeper();
    GameKeeper(const GameKeeper&) = delete;
    GameKeeper& operator=(const GameKeeper&) = delete;

  private:
    void gameEnded();
    void keep(const platform::HostPort& machine, platform::GameTime now, bool highScore);

    hosts::Session& session_;
    std::string header_;
    hosts::ReplayShelf shelf_;
    int bestBefore_;
    bool warned_ = false;
};

}  // namespace vex::app
