// SPDX-License-Identifier: GPL-3.0-or-later
// The replay player's logic without a window: the first pass through the replay, seeks (and
// when they put the game back), the speeds' clock, a pause held across a seek, the end.
#include "hosts/common/replays/watch_player.h"

#include <gtest/gtest.h>

#include <vector>

namespace vex::hosts {
namespace {

constexpr platform::GameTime kSecond = platform::kNanosPerSecond;

// A replay of two minutes whose game has kept moments every 10 s up to `keptUpTo`; going back,
// or past a kept moment ahead, puts the game back, which the player sees as a throw.
class FakeReplay : public WatchControl {
  public:
    struct Rewound {
        platform::GameTime target;
    };
    platform::GameTime length() const override { return 120 * kSecond; }
    int players() const override { return 1; }
    std::array<int, 2> scores() const override { return {40, 0}; }
    void rewindFor(platform::GameTime target, platform::GameTime now) override {
        const platform::GameTime kept = std::min(target / (10 * kSecond) * 10 * kSecond, keptUpTo);
        if (target >= now && kept <= now) return;
        rewinds.push_back(target);
        throw Rewound{target};
    }
    platform::GameTime keptUpTo = 0;
    std::vector<platform::GameTime> rewinds;
};

class Player : public ::testing::Test {
  protected:
    FakeReplay replay_;
    HostSync sync_;
    std::int64_t real_ = 1'000 * kSecond;
    int redraws_ = 0;
    WatchPlayer player_{replay_, sync_, [this] { return real_; }, [this] { ++redraws_; }};

    // The game has raced through the whole replay and been put back at its start.
    void pastTheFirstPass() {
        EXPECT_TRUE(player_.racing(60 * kSecond));
        replay_.keptUpTo = 120 * kSecond;
        EXPECT_THROW(player_.racing(120 * kSecond), FakeReplay::Rewound);
        EXPECT_FALSE(player_.racing(0));  // from the start again, where it was sent
    }
};

TEST_F(Player, RacesThroughTheReplayFirstThenPlaysFromTheStart) {
    EXPECT_FALSE(player_.audible());
    EXPECT_EQ(player_.racingUntil(5 * kSecond), 5 * kSecond);
    EXPECT_EQ(player_.racingUntil(500 * kSecond), 120 * kSecond);
    pastTheFirstPass();
    EXPECT_EQ(replay_.rewinds, std::vector<platform::GameTime>{0});
    EXPECT_TRUE(player_.audible());
    EXPECT_FALSE(sync_.paused());
    EXPECT_GT(redraws_, 0);
}

TEST_F(Player, SeeksClampToTheReplayAndGoBackOnlyWhenTheyMust) {
    pastTheFirstPass();
    struct Case {
        const char* name;
        platform::GameTime now;
        std::vector<ViewerKey> keys;
        platform::GameTime target;
        bool rewound;
    };
    const Case cases[] = {
        // Ahead within the same 10 s: the game just runs on.
        {"5 s on", 31 * kSecond, {ViewerKey::Forward}, 36 * kSecond, false},
        // Ahead past a kept moment: put back there, nearer than running on.
        {"60 s on", 31 * kSecond, {ViewerKey::ForwardLong}, 91 * kSecond, true},
        // Keys pressed before the seek is made add up.
        {"three times 5 s back",
         31 * kSecond,
         {ViewerKey::Back, ViewerKey::Back, ViewerKey::Back},
         16 * kSecond,
         true},
        {"before the start", 3 * kSecond, {ViewerKey::BackLong}, 0, true},
        {"past the end", 100 * kSecond, {ViewerKey::ForwardLong}, 120 * kSecond, true},
        {"restart", 50 * kSecond, {ViewerKey::Restart}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replay_.rewinds.clear();
        for (ViewerKey key : c.keys) player_.key(key, c.now);
        if (c.rewound) {
            EXPECT_THROW(player_.applyPending(c.now), FakeReplay::Rewound);
            EXPECT_EQ(replay_.rewinds, std::vector<platform::GameTime>{c.target});
        } else {
            player_.applyPending(c.now);
            EXPECT_TRUE(replay_.rewinds.empty());
        }
        EXPECT_TRUE(player_.stillRacing(c.target - 1));
        EXPECT_EQ(player_.racingUntil(platform::GameTime{1} << 62), c.target);
        EXPECT_FALSE(player_.racing(c.target));
    }
}

TEST_F(Player, APauseHoldsAcrossASeekAndTheEndStandsStill) {
    pastTheFirstPass();
    player_.key(ViewerKey::PauseToggle, 20 * kSecond);
    EXPECT_TRUE(sync_.pausedFor(PauseReason::Manual));
    // The seek lets the game run to get there, and the pause holds again on arrival.
    player_.key(ViewerKey::Forward, 20 * kSecond);
    player_.applyPending(20 * kSecond);
    EXPECT_FALSE(sync_.paused());
    EXPECT_TRUE(player_.racing(22 * kSecond));
    EXPECT_FALSE(player_.racing(25 * kSecond));
    EXPECT_TRUE(sync_.pausedFor(PauseReason::Manual));
    EXPECT_TRUE(player_.barState(25 * kSecond).paused);
    // Unpaused while racing (here from the moment kept at 30 s): it plays on arrival.
    player_.key(ViewerKey::Forward, 25 * kSecond);
    EXPECT_THROW(player_.applyPending(25 * kSecond), FakeReplay::Rewound);
    player_.key(ViewerKey::PauseToggle, 26 * kSecond);
    EXPECT_FALSE(player_.racing(30 * kSecond));
    EXPECT_FALSE(sync_.paused());
    // At the end the game stands still, until a seek back.
    EXPECT_FALSE(player_.racing(120 * kSecond));
    EXPECT_TRUE(sync_.pausedFor(PauseReason::ReplayEnded));
    EXPECT_TRUE(player_.barState(120 * kSecond).ended);
    player_.key(ViewerKey::Back, 120 * kSecond);
    EXPECT_THROW(player_.applyPending(120 * kSecond), FakeReplay::Rewound);
    EXPECT_FALSE(sync_.pausedFor(PauseReason::ReplayEnded));
}

TEST_F(Player, APausePressedInTheFirstPassHoldsAtTheStart) {
    EXPECT_TRUE(player_.racing(60 * kSecond));
    player_.key(ViewerKey::PauseToggle, 60 * kSecond);
    replay_.keptUpTo = 120 * kSecond;
    EXPECT_THROW(player_.racing(120 * kSecond), FakeReplay::Rewound);
    EXPECT_FALSE(player_.racing(0));
    EXPECT_TRUE(sync_.pausedFor(PauseReason::Manual));
}

TEST_F(Player, FasterSpeedsRunThePacingClockFasterAndMute) {
    pastTheFirstPass();
    EXPECT_EQ(player_.pacedWall(real_), real_);
    for (int speed : {2, 4, 8}) {
        SCOPED_TRACE(speed);
        player_.key(speed == 2   ? ViewerKey::Speed2
                    : speed == 4 ? ViewerKey::Speed4
                                 : ViewerKey::Speed8,
                    0);
        const std::int64_t paced = player_.pacedWall(real_);
        EXPECT_EQ(player_.pacedWall(real_ + kSecond), paced + speed * kSecond);
        EXPECT_EQ(player_.realWall(paced + speed * kSecond), real_ + kSecond);
        EXPECT_FALSE(player_.audible());
        EXPECT_EQ(player_.barState(0).speed, speed);
        real_ += 3 * kSecond;
    }
    // F goes round: 8x to 1x, where the clock is the host's own again.
    player_.key(ViewerKey::FasterCycle, 0);
    EXPECT_EQ(player_.pacedWall(real_), real_);
    EXPECT_TRUE(player_.audible());
    player_.key(ViewerKey::FasterCycle, 0);
    EXPECT_EQ(player_.barState(0).speed, 2);
    EXPECT_THROW(player_.key(ViewerKey::Quit, 0), platform::ProgramExit);
}

}  // namespace
}  // namespace vex::hosts
