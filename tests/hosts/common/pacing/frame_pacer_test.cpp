// SPDX-License-Identifier: GPL-3.0-or-later
// Frames shown only where the game's picture is whole: a held move sampled at every frame a
// window would show never finds the base erased and not yet drawn again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/base/base.h"
#include "game/formation/formation.h"
#include "game/input/input.h"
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
        if (pressAt >= 0 && now >= pressAt) {
            machine.keyEvent(press);
            pacer.inputDelivered(machine);
            pressedAt = now;
            pressAt = -1;
        }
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
        bool onBeat = false;  // due when shown, not early for a key
    };
    std::vector<Frame> shown, syncs;
    hosts::FramePacer pacer;
    // A key pressed at the first sync from pressAt on, as the window host delivers one.
    platform::KeyEvent press;
    platform::GameTime pressAt = -1, pressedAt = -1;

  private:
    void offer(platform::HostPort& machine, platform::GameTime now) {
        if (!pacer.offer(machine, now)) return;
        shown.push_back({now, baseRows(), pacer.due(now)});
        pacer.shown(machine, now);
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

// Where the base's whole block starts in a frame's rows; -1 when there is none.
int baseLeft(const std::vector<std::uint8_t>& rows, int colour) {
    if (!wholeBase(rows, colour)) return -1;
    for (int x = 0;; ++x)
        if (rows[x] == colour) return x;
}

TEST_F(FramePacerTest, AKeysEffectIsShownAtOnceAndTheBeatGoesOn) {
    gs.keyboardHandlerCode = kKeyboardHandlerWords;
    installKeyboardHandler();
    gs.baseX = gs.prevBaseX = 100;
    machine().filledBox(0, 176, 319, 184, 0);
    machine().putImage(100, 176, gs.images.baseImage, platform::PutAction::Xor);
    runGameTick();  // frames on the beat
    const platform::GameTime ms = platform::kNanosPerMilli;
    // Pressed at moments all through the beat: just before a frame on the beat (which comes
    // before the game has read the key), halfway between two, and so on. The game reads its
    // latches once a cell, some 4.5 ms of game time apart, and draws other things between.
    struct Case {
        platform::KeyEvent key;
        platform::GameTime beforeBeat;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 16; ++i)
        cases.push_back({{static_cast<std::uint8_t>(i % 2 == 0 ? 0x4D : 0x4B), true, true, 0},
                         ms / 2 + i * ms});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beforeBeat);
        const int startX = gs.baseX;
        std::size_t seen = frames_->shown.size();
        frames_->press = c.key;
        frames_->pressAt = frames_->pacer.nextDue() + frames_->pacer.period() - c.beforeBeat;
        while (frames_->pressAt >= 0 || frames_->shown.size() < seen + 3) runGameTick();
        std::size_t answer = seen;
        while (baseLeft(frames_->shown[answer].rows, kBaseColour) == startX) ++answer;
        EXPECT_GE(frames_->shown[answer].at, frames_->pressedAt);
        EXPECT_LT(frames_->shown[answer].at - frames_->pressedAt, 6 * ms)
            << "the first frame with the base moved";
        // The beat goes on: the frames that were due stay a period apart.
        std::vector<platform::GameTime> beat;
        for (std::size_t i = seen - 1; i < frames_->shown.size(); ++i)
            if (frames_->shown[i].onBeat) beat.push_back(frames_->shown[i].at);
        EXPECT_GE(beat.size(), 3u);
        for (std::size_t i = 1; i < beat.size(); ++i) {
            EXPECT_GE(beat[i] - beat[i - 1], frames_->pacer.period() - 2 * ms);
            EXPECT_LE(beat[i] - beat[i - 1], frames_->pacer.period() + 2 * ms);
        }
        machine().keyEvent({c.key.scanCode, true, false, 0});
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
