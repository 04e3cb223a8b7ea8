// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "hosts/common/input/input_feed.h"
#include "hosts/common/replays/replay_shelf.h"
#include "hosts/common/replays/replay_text.h"
#include "hosts/common/replays/sha256.h"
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
    GameKeeper(InputFeed& feed, ReplaySetup setup, std::function<void(const KeptGame&)> keep);
    ~GameKeeper();
    GameKeeper(const GameKeeper&) = delete;
    GameKeeper& operator=(const GameKeeper&) = delete;

    // Every tone the game asks for, for the tone log's digest.
    void toneHeard(const platform::ToneRecord& tone);

  private:
    void gameEnded();
    void keep(const platform::HostPort& machine, platform::GameTime now,
              const ReplayOutcome& outcome, bool highScore);

    InputFeed& feed_;
    ReplaySetup setup_;
    std::function<void(const KeptGame&)> keep_;
    Sha256 tones_;
    int bestBefore_;
};

// Keeps each game on the shelf in `directory`; what cannot be kept is one line, once.
std::function<void(const KeptGame&)> keepOnShelf(std::string directory);

// The set-up a run starts from: the settings record in `settingsPath` as it is now (nothing
// there reads as a first run), the number and the mouse.
ReplaySetup setupOfRun(const std::string& settingsPath, const std::string& number, bool mouse,
                       int clockStart);

}  // namespace vex::hosts
