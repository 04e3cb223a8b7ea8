#pragma once

#include "hosts/common/input_feed.h"
#include "platform/host.h"

namespace vex::hosts {

// No window, no sound, no clock: game time runs as fast as the machine computes it, and
// only the input script and the end of a timed run interrupt it.
class HeadlessHost : public platform::Host {
  public:
    explicit HeadlessHost(InputFeed& feed) : feed_(feed) {}

    void sync(platform::HostPort& machine, platform::GameTime now) override;
    platform::GameTime nextInputTime(platform::GameTime now) override;

  private:
    InputFeed& feed_;
};

}  // namespace vex::hosts
