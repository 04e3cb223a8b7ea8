// SPDX-License-Identifier: GPL-3.0-or-later
// Frames shown only where the game's picture is whole: a held move sampled at every frame a
// window would show never finds the base erased and not yet drawn again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/base/base.h"
#include "game/formation/formation.h"
#include "hosts/common/pacing/frame_pacer.h"
#include "platform/costs.h"
#include "support/play_fixture.h"

namespace vex::test {
namespace {

using platform::LatchByte;

// Shows frames as the window host does, with the wall clock at game time; keeps what each
// frame showed of the base's rows, and what a frame at every sync would have shown.
class FrameHost : public platform::Host {
  public:
    explicit FrameHost(const platform::HostPort& machine) : machine_(machine) {}

    void sync(platform::HostPort& machine, platform::GameTime now) override {
        syncs.push_back({now, baseRows()});
        offer(machine, now);
    }
    platform::GameTime nextInputTime(platform::GameTime now) override {
        return now + platform::kNanosPerMilli;
    }
    void pictureWhole(platform::HostPort& machine, platform::GameTime now) override {
        offer(machine, now);
    }

    struct Frame {
        platform::GameTime at;
        std::vector<std::uint8_t> rows;
    };
    std::vector<Frame> shown, syncs;
    hosts::FramePacer pacer;

  private:
    void offer(platform::HostPort& machine, platform::GameTime now) {
        if (!pacer.offer(machine, now)) return;
        shown.push_back({now, baseRows()});
        pacer.shown(now);
    }
    std::vector<std::uint8_t> baseRows() const {
        std::vector<std::uint8_t> rows;
        for (int y = 176; y <= 184; ++y)
            for (int x = 0; x < 320; ++x) rows.push_back(machine_.pixelAt(x, y));
        return rows;
    }
    const platform::HostPort& machine_;
};

// Whether the base's rows hold one whole base: a 14 by 9 block of its colour, nothing else.
bool wholeBase(const std::vector<std::uint8_t>& rows, int colour) {
    int first = -1;
    for (int x = 0; x < 320 && first < 0; ++x)
        if (rows[x] == colour) first = x;
    if (first < 0) return false;
    int count = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inBlock = x >= first && x < first + 14;
            if ((rows[y * 320 + x] == colour) != inBlock) return false;
            count += inBlock;
        }
    return count == 14 * 9;
}

class FramePacerTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        startOnePlayerGame();
        frames_ = std::make_unique<FrameHost>(machine());
        machine().attachHost(frames_.get());
    }
    void TearDown() override {
        machine().attachHost(&host_);
        PlayTest::TearDown();
    }
    std::unique_ptr<FrameHost> frames_;
};

TEST_F(FramePacerTest, AHeldMoveNeverShowsTheBaseMissingOrTorn) {
    machine().writeLatch(LatchByte::ArrowBits, 1);
    const int startX = gs.baseX;
    for (int pass = 0; pass < 4; ++pass) runGameTick();
    ASSERT_GT(gs.baseX, startX + 100) << "the base moved all the way";

    int torn = 0;
    for (const FrameHost::Frame& at : frames_->syncs) torn += !wholeBase(at.rows, kBaseColour);
    ASSERT_GT(torn, 0) << "a frame at every sync would have caught the base half-drawn";

    ASSERT_GE(frames_->shown.size(), 25u);
    for (const FrameHost::Frame& frame : frames_->shown)
        EXPECT_TRUE(wholeBase(frame.rows, kBaseColour)) << "frame at " << frame.at << " ns";
    // Still on the beat: a frame held for a whole picture comes a fraction of a millisecond
    // late, and the next is due on time.
    const std::int64_t period = frames_->pacer.period();
    for (std::size_t i = 1; i < frames_->shown.size(); ++i) {
        const std::int64_t gap = frames_->shown[i].at - frames_->shown[i - 1].at;
        EXPECT_LT(gap, period + 2 * platform::kNanosPerMilli) << "frame " << i;
        EXPECT_GT(gap, period - 2 * platform::kNanosPerMilli) << "frame " << i;
    }
}

TEST_F(FramePacerTest, AScreenDrawnWithoutAPauseIsShownAsItStands) {
    // Puts one after another and no poll between them: no moment is whole for 100 ms.
    const std::size_t before = frames_->shown.size();
    const platform::GameTime start = machine().now();
    while (machine().now() - start < 100 * platform::kNanosPerMilli)
        machine().putImage(100, 100, gs.images.shieldImage, platform::PutAction::Xor);
    ASSERT_GE(frames_->shown.size(), before + 1);
    // Held no longer than that, give or take the one put running when it ran out.
    EXPECT_LE(frames_->shown[before].at - start,
              hosts::FramePacer::kLongestHold_ns + 2 * platform::kNanosPerMilli);
}

}  // namespace
}  // namespace vex::test
