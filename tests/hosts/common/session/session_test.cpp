// SPDX-License-Identifier: GPL-3.0-or-later
// The session stands between the machine and the host: what the machine tells a host must
// reach the host behind it.
#include <gtest/gtest.h>

#include "hosts/common/session/session.h"
#include "support/machine_fixture.h"

namespace vex::test {
namespace {

// Asks at every sync for a call at the next whole picture, as a window with a frame due does,
// and ends the run after a few seconds of game time.
class WholePictureHost : public platform::Host {
  public:
    void sync(platform::HostPort& machine, platform::GameTime now) override {
        if (now > 3 * platform::kNanosPerSecond)
            throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
        machine.callAtWholePicture();
    }
    platform::GameTime nextInputTime(platform::GameTime now) override {
        return now + platform::kNanosPerMilli;
    }
    void pictureWhole(platform::HostPort& machine, platform::GameTime /*now*/) override {
        ++calls;
        if (!machine.pictureWhole()) ++notWhole;
    }
    int calls = 0, notWhole = 0;
};

TEST(SessionTest, TheHostIsCalledAtTheWholePicturesItAsksFor) {
    hosts::Session session(systemFonts());
    hosts::RunSetup setup;
    setup.ownSettings = StartingSettings{0, 3, "m"};
    WholePictureHost host;
    session.run(host, setup);
    // The title screen polls the keyboard between its waits: whole moments, dozens of them.
    EXPECT_GT(host.calls, 20);
    EXPECT_EQ(host.notWhole, 0);
}

}  // namespace
}  // namespace vex::test
