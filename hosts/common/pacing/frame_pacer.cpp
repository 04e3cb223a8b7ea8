// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/pacing/frame_pacer.h"

namespace vex::hosts {

bool FramePacer::offer(platform::HostPort& machine, std::int64_t wall_ns) {
    if (!due(wall_ns)) return false;
    if (machine.pictureWhole()) return true;
    if (heldSince_ < 0) heldSince_ = wall_ns;
    if (wall_ns - heldSince_ >= kLongestHold_ns) return true;
    machine.callAtWholePicture();
    return false;
}

void FramePacer::shown(std::int64_t wall_ns) {
    // On the beat while it keeps up; after a stall or a frame shown out of turn, a new beat
    // from now rather than a run of frames to catch up.
    heldSince_ = -1;
    next_ += period_;
    if (next_ <= wall_ns) next_ = wall_ns + period_;
}

}  // namespace vex::hosts
