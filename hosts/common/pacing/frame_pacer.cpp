// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/pacing/frame_pacer.h"

namespace vex::hosts {

void FramePacer::inputDelivered(const platform::HostPort& machine) {
    hurry_ = true;
    noticedSince_ = false;
    inputAt_ = machine.now();
    noticedAtInput_ = machine.inputNoticed();
}

bool FramePacer::offer(platform::HostPort& machine, std::int64_t wall_ns) {
    if (hurry_ && machine.now() - inputAt_ > kLongestHurry) hurry_ = false;
    if (hurry_ && machine.pictureWhole()) {
        // Every whole moment is looked at until then: the read that finds the input is one
        // (a poll that found nothing new is not an answer), and the first one after it with
        // anything drawn shows the game's answer.
        if (!noticedSince_ && machine.inputNoticed() != noticedAtInput_) {
            noticedSince_ = true;
            versionAtNotice_ = machine.screenVersion();
        } else if (noticedSince_ && machine.screenVersion() != versionAtNotice_) {
            return true;
        }
    }
    if (hurry_) machine.callAtWholePicture();
    if (!due(wall_ns)) return false;
    if (machine.pictureWhole()) return true;
    if (heldSince_ < 0) heldSince_ = wall_ns;
    if (wall_ns - heldSince_ >= kLongestHold_ns) return true;
    machine.callAtWholePicture();
    return false;
}

void FramePacer::shown(const platform::HostPort& machine, std::int64_t wall_ns) {
    heldSince_ = -1;
    // A frame on the beat before the game has answered the input does not end the hurry.
    if (noticedSince_ && machine.screenVersion() != versionAtNotice_) hurry_ = false;
    // On the beat while it keeps up; after a stall, a new beat from now rather than a run of
    // frames to catch up. A frame shown early for input leaves the beat as it was.
    if (wall_ns < next_) return;
    next_ += period_;
    if (next_ <= wall_ns) next_ = wall_ns + period_;
}

}  // namespace vex::hosts
