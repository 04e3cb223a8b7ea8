// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "hosts/common/input/input_feed.h"
#include "hosts/common/replays/replay_shelf.h"
#include "hosts/common/replays/replay_text.h"
#include "hosts/common/replays/sha256.h"
#include "platform/host_port.h"

namespace vex::app {

// Keeps every game the window plays as a replay on the shelf: the run from its start to the
// game's end, with the set-up it started from and the outcome. The game is written at the
// first sync after its end, when the high score is saved already and every input up to then
// is in the record, so the replay ends where a headless run of it ends.
class GameKeeper {
  public:
    GameKeeper(hosts::InputFeed& feed, hosts::ReplaySetup setup, std::string directory);
    ~GameKeeper();
    GameKeeper(const GameKeeper&) = delete;
    GameKeeper& operator=(const GameKeeper&) = delete;

    // Every tone the game asks for, for the tone log's digest.
    void toneHeard(const platform::ToneRecord& tone);

  private:
    void gameEnded();
    void keep(const platform::HostPort& machine, platform::GameTime now,
              const hosts::ReplayOutcome& outcome, bool highScore);

    hosts::InputFeed& feed_;
    hosts::ReplaySetup setup_;
    hosts::ReplayShelf shelf_;
    hosts::Sha256 tones_;
    int bestBefore_;
    bool warned_ = false;
};

// The set-up a run starts from: the settings record in `settingsPath` as it is now (nothing
// there reads as a first run), the number and the mouse.
hosts::ReplaySetup setupOfRun(const std::string& settingsPath, const std::string& number,
                              bool mouse, int clockStart);

}  // namespace vex::app
