// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "game/state/game_state.h"
#include "hosts/common/input/input_feed.h"
#include "hosts/common/replays/watch_control.h"
#include "platform/machine.h"

namespace vex::hosts {

// A replay played by the game itself, with moments kept on the way to come back to.
//
// The game is a program with its own control flow, so it cannot be stopped and copied at any
// point of its stack; between two ticks of a game, though, its whole state is the GameState,
// the machine, the settings file and how far the input has gone, and those are copied (a key
// frame) every few seconds of game time. Going to a moment puts back the latest key frame at
// or before it and runs the game from there as fast as it goes: a few seconds of game time
// take a few milliseconds. Before a key frame there is only the start of the program.
class WatchSession : public WatchControl {
  public:
    static constexpr platform::GameTime kKeyFrameEvery = 10 * platform::kNanosPerSecond;

    // The machine is set up for the replay (host, clock, mouse) and the feed holds its input;
    // `settingsPath` is a private settings file the game may write, restored at each jump
    // with `settingsBytes` or a key frame's copy.
    WatchSession(platform::Machine& machine, InputFeed& feed, std::string settingsPath,
                 std::string settingsBytes, platform::GameTime length, int players);
    ~WatchSession() override;

    // Runs the game from the start, and again from each moment the viewer goes back to, until
    // the run ends; rethrows that ProgramExit.
    void run();

    platform::GameTime length() const override { return length_; }
    int players() const override { return players_; }
    std::array<int, 2> scores() const override;
    void rewindFor(platform::GameTime target, platform::GameTime now) override;

    std::size_t keyFrameCount() const { return frames_.size(); }

  private:
    struct KeyFrame {
        platform::GameTime time = 0;
        platform::HostPort::Snapshot machine;
        GameState game;
        InputFeed::Position input;
        std::string settings;
    };
    struct Rewind {
        int frame;  // -1: from the start of the program
    };

    void takeKeyFrame();
    void putBack(int frame);
    void writeSettings(const std::string& bytes) const;
    std::string readSettings() const;

    platform::Machine& machine_;
    InputFeed& feed_;
    std::string settingsPath_;
    std::string settingsBytes_;
    platform::GameTime length_;
    int players_;
    platform::HostPort::Snapshot start_;
    std::vector<KeyFrame> frames_;
};

}  // namespace vex::hosts
