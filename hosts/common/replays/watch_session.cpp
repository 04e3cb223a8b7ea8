// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/watch_session.h"

#include "game/flow/game_flow.h"
#include "game/settings/settings.h"
#include "hosts/common/files/host_files.h"
#include "report/report.h"

namespace vex::hosts {

WatchSession::WatchSession(platform::Machine& machine, InputFeed& feed, std::string settingsPath,
                           std::string settingsBytes, platform::GameTime length, int players)
    : machine_(machine),
      feed_(feed),
      settingsPath_(std::move(settingsPath)),
      settingsBytes_(std::move(settingsBytes)),
      length_(length),
      players_(players),
      start_(machine.snapshot()) {
    flowHooks.betweenTicks = [this] { takeKeyFrame(); };
}

WatchSession::~WatchSession() {
    flowHooks.betweenTicks = nullptr;
}

std::array<int, 2> WatchSession::scores() const {
    // The player at the controls holds the live score; the other's waits in its context.
    if (gs.currentPlayer == 2) return {gs.waitingPlayer.score, gs.score};
    return {gs.score, gs.waitingPlayer.score};
}

void WatchSession::takeKeyFrame() {
    const platform::GameTime now = machine_.now();
    const platform::GameTime last = frames_.empty() ? 0 : frames_.back().time;
    // After a jump back the game passes moments it has kept already.
    if (now < last + kKeyFrameEvery) return;
    frames_.push_back({now, machine_.snapshot(), gs, feed_.position(), readSettings()});
}

void WatchSession::rewindFor(platform::GameTime target, platform::GameTime now) {
    int best = -1;
    for (std::size_t i = 0; i < frames_.size() && frames_[i].time <= target; ++i)
        best = static_cast<int>(i);
    const platform::GameTime from = best < 0 ? 0 : frames_[best].time;
    // Ahead, running on is as quick unless a key frame lies between here and there.
    if (target >= now && from <= now) return;
    throw Rewind{best};
}

void WatchSession::putBack(int frame) {
    closeSettingsFile();
    if (frame < 0) {
        writeSettings(settingsBytes_);
        gs = GameState{};
        machine_.restore(start_);
        feed_.setPosition({});
        return;
    }
    const KeyFrame& kept = frames_[static_cast<std::size_t>(frame)];
    writeSettings(kept.settings);
    // The settings file open again as the game had it (this reads it into gs, then replaced).
    if (kept.game.settingsFileOpen == 1) loadHighScore();
    gs = kept.game;
    machine_.restore(kept.machine);
    feed_.setPosition(kept.input);
}

void WatchSession::run() {
    int from = -1;
    for (;;) {
        try {
            putBack(from);
            if (from < 0)
                runProgram();
            else
                resumeProgramBetweenTicks();
            return;
        } catch (const Rewind& rewind) {
            from = rewind.frame;
        }
    }
}

void WatchSession::writeSettings(const std::string& bytes) const {
    // In place: the game's descriptor, when open, keeps pointing at the same file.
    std::string problem;
    if (!writeOutputFile(settingsPath_, bytes, OutputNamedBy::CommandLine, problem))
        reportProblem(settingsPath_ + ": " + problem);
}

std::string WatchSession::readSettings() const {
    constexpr std::size_t kLargest = 4096;
    std::string text, problem;
    readRegularFile(settingsPath_, kLargest, text, problem);
    return text;
}

}  // namespace vex::hosts
