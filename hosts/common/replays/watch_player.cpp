// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/watch_player.h"

#include <algorithm>
#include <string>

namespace vex::hosts {

// Steers the playing of a replay: tells the host whether to race or to pace, and turns the
// viewer's keys into seeks and speeds. target_ carries the state: negative is normal play,
// otherwise it is the game time being raced to. key and seekToShare only leave a seek in pending_;
// applyPending starts it through seekTo, and racing closes it on arrival. The constructor opens a
// first seek to the replay's end, with the return to 0 waiting in then_.
WatchPlayer::WatchPlayer(WatchControl& control, HostSync& sync,
                         std::function<std::int64_t()> realNanos, std::function<void()> redraw)
    : control_(control), sync_(sync), realNanos_(std::move(realNanos)), redraw_(std::move(redraw)) {
    if (const char* log = seekLogName(); log != nullptr && *log) {
        log_ = std::make_unique<OutputFile>();
        std::string problem;
        if (!log_->open(log, OutputNamedBy::CommandLine, problem)) log_.reset();
    }
    // Through the whole replay first, so that every moment is near one kept on the way.
    seekStart_ = realNanos_();
    target_ = control.length();
    then_ = 0;
}

bool WatchPlayer::racing(platform::GameTime now) {
    if (target_ > now) return true;
    // The target is reached with the seek still open. Setting target_ to -1 below makes the
    // arrival happen once.
    if (target_ >= 0) {
        if (log_)
            log_->write(std::to_string(target_) + " " + std::to_string(realNanos_() - seekStart_) +
                        "\n");
        if (then_) {
            // Still seeking: a pause asked for on the way holds at the last arrival.
            const platform::GameTime next = *then_;
            // Cleared before seekTo, since rewindFor may throw out of this call; left set, the
            // next arrival would start the same return again.
            then_.reset();
            seekTo(next, now);
            if (target_ > now) return true;
        }
        target_ = -1;
        sync_.setPaused(PauseReason::Manual, pausedBefore_);
        sync_.reanchor();
        redraw_();
    }
    // The check of pausedFor keeps the redraw from repeating at each sync while the game stands at
    // the end.
    if (now >= control_.length() && !sync_.pausedFor(PauseReason::ReplayEnded)) {
        sync_.setPaused(PauseReason::ReplayEnded, true);
        redraw_();
    }
    return false;
}

// Meant for racing only: in normal play target_ is -1 and would be the smaller of the two.
platform::GameTime WatchPlayer::racingUntil(platform::GameTime feedNext) const {
    return std::min(target_, feedNext);
}

void WatchPlayer::seekTo(platform::GameTime target, platform::GameTime now) {
    target = std::clamp<platform::GameTime>(target, 0, control_.length());
    // Only a seek begun from normal play records the pause. A second one during a race would read
    // the false set just below and lose the viewer's pause.
    if (target_ < 0) pausedBefore_ = sync_.pausedFor(PauseReason::Manual);
    // The pause loop must let the game run to get there; the pause holds again on arrival.
    sync_.setPaused(PauseReason::Manual, false);
    sync_.setPaused(PauseReason::ReplayEnded, false);
    // Set before rewindFor, which may leave by an exception: the game put back to an earlier
    // moment then still finds the target to race to.
    target_ = target;
    seekStart_ = realNanos_();
    control_.rewindFor(target, now);
}

void WatchPlayer::applyPending(platform::GameTime now) {
    if (!pending_) return;
    const platform::GameTime target = *pending_;
    // Emptied first, because seekTo may throw; otherwise the same seek would start again at the
    // next call.
    pending_.reset();
    seekTo(target, now);
}

// Shares outside 0 to 1 are clamped: 0.25 of 200 s asks for 50 s. It replaces a seek still
// waiting.
void WatchPlayer::seekToShare(double share) {
    pending_ = static_cast<platform::GameTime>(std::clamp(share, 0.0, 1.0) *
                                               static_cast<double>(control_.length()));
}

void WatchPlayer::setSpeed(int speed) {
    if (speed == speed_) return;
    // Both bases move to this instant, so the new speed multiplies only the time from here on, not
    // the time already past.
    realBase_ = pacedBase_ = realNanos_();
    speed_ = speed;
    sync_.reanchor();
    redraw_();
}

std::int64_t WatchPlayer::pacedWall(std::int64_t real) const {
    // At 4x with both bases at 100, a real 110 becomes 100 + 10 * 4 = 140.
    return speed_ == 1 ? real : pacedBase_ + (real - realBase_) * speed_;
}

std::int64_t WatchPlayer::realWall(std::int64_t paced) const {
    // The inverse of pacedWall: 140 at 4x goes back to 100 + 40 / 4 = 110. The division drops any
    // remainder.
    return speed_ == 1 ? paced : realBase_ + (paced - pacedBase_) / speed_;
}

void WatchPlayer::key(ViewerKey key, platform::GameTime now) {
    // Steps add up from the latest wish, not from where the game stands: two Forward presses at 60
    // s ask for 65 s, then 70 s. Results outside the replay are clamped later, in seekTo.
    const platform::GameTime from = pending_ ? *pending_ : target_ >= 0 ? target_ : now;
    switch (key) {
        case ViewerKey::PauseToggle:
            // During a race the real pause is switched off, so the key flips the one to be
            // restored on arrival.
            if (target_ >= 0)
                pausedBefore_ = !pausedBefore_;
            else
                sync_.setPaused(PauseReason::Manual, !sync_.pausedFor(PauseReason::Manual));
            redraw_();
            return;
        case ViewerKey::Speed1:
            return setSpeed(1);
        case ViewerKey::Speed2:
            return setSpeed(2);
        case ViewerKey::Speed4:
            return setSpeed(4);
        case ViewerKey::Speed8:
            return setSpeed(8);
        case ViewerKey::FasterCycle:
            return setSpeed(speed_ >= 8 ? 1 : speed_ * 2);
        case ViewerKey::Back:
            pending_ = from - kSeekStep;
            return;
        case ViewerKey::Forward:
            pending_ = from + kSeekStep;
            return;
        case ViewerKey::BackLong:
            pending_ = from - kSeekLongStep;
            return;
        case ViewerKey::ForwardLong:
            pending_ = from + kSeekLongStep;
            return;
        case ViewerKey::Restart:
            pending_ = 0;
            return;
        case ViewerKey::End:
            pending_ = control_.length();
            return;
        case ViewerKey::Quit:
            throw platform::ProgramExit{platform::ProgramExit::Reason::PlayerQuit, 0};
    }
}

WatchBarState WatchPlayer::barState(platform::GameTime now) const {
    WatchBarState state;
    state.now = now;
    state.length = control_.length();
    state.speed = speed_;
    state.paused = sync_.pausedFor(PauseReason::Manual);
    state.ended = sync_.pausedFor(PauseReason::ReplayEnded);
    state.players = control_.players();
    state.scores = control_.scores();
    return state;
}

}  // namespace vex::hosts
