// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/prefs/options_menu.h"
#include "hosts/common/replays/submission_record.h"

namespace vex::app {

// The window's Submit: each game kept is offered in the options menu, and the one chosen goes
// to the high-score server on a thread of its own, so play goes on while it is sent. How it
// went is the menu's last line; a server out of reach is one line on stderr too, and the game
// stays in the replays folder to be sent later. The games earlier runs kept and the server
// never answered are offered too, and sent one after another on another thread; the answers
// are noted beside the kept games, so that each is sent until the server has answered it.
class GameSubmitter {
  public:
    // Looks for the unsent games of earlier runs in `keptIn`, on the thread that sends them: the
    // window opens without waiting for it.
    GameSubmitter(std::string server, std::string name, std::string keptIn);
    ~GameSubmitter() { finish(); }
    GameSubmitter(const GameSubmitter&) = delete;
    GameSubmitter& operator=(const GameSubmitter&) = delete;

    // On the game's thread: at the start, the unsent games; at each game's end, that game.
    void offerUnsent(hosts::OptionsMenu& menu);
    void offer(hosts::OptionsMenu& menu, const std::string& replay);
    // Waits for sendings under way (the client's own timeouts bound them).
    void finish();

  private:
    void sendUnsent(hosts::OptionsMenu& menu);
    // Sends one replay and notes a lasting answer; false when the server was out of reach.
    bool send(const std::string& replay, std::string& line);

    std::string server_, name_, keptIn_;
    hosts::SubmissionRecord record_;
    std::thread sending_;
    std::vector<std::string> unsent_;  // paths, oldest first; the unsent thread's own
    std::atomic<int> unsentLeft_{0};
    std::atomic<bool> sendingUnsent_{false};
    std::thread sendingUnsentThread_;
};

}  // namespace vex::app
