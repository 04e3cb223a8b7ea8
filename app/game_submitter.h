// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <thread>

#include "hosts/common/prefs/options_menu.h"

namespace vex::app {

// The window's Submit: each game kept is offered in the options menu, and the one chosen goes
// to the high-score server on a thread of its own, so play goes on while it is sent. How it
// went is the menu's last line; a server out of reach is one line on stderr too, and the game
// stays in the replays folder to be sent later with --submit.
class GameSubmitter {
  public:
    GameSubmitter(std::string server, std::string name, std::string keptIn)
        : server_(std::move(server)), name_(std::move(name)), keptIn_(std::move(keptIn)) {}
    ~GameSubmitter() { finish(); }
    GameSubmitter(const GameSubmitter&) = delete;
    GameSubmitter& operator=(const GameSubmitter&) = delete;

    // On the game's thread, at each game's end.
    void offer(hosts::OptionsMenu& menu, const std::string& replay);
    // Waits for a sending under way (the client's own timeouts bound it).
    void finish();

  private:
    std::string server_, name_, keptIn_;
    std::thread sending_;
};

}  // namespace vex::app
