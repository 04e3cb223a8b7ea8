// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/state/game_state.h"
#include "platform/font.h"
#include "platform/machine.h"

namespace vex::test {

// A host for tests: delivers timed actions at the first sync at or after their time, and
// never sleeps.
class TestHost : public platform::Host {
  public:
    using Action = std::function<void(platform::HostPort&)>;

    // The new action goes in at the back and the sort is stable, so actions with the same time run
    // in the order they were added. sync() and nextInputTime() rely on the earliest one being at
    // the front.
    void at(platform::GameTime when, Action action) {
        pending_.push_back({when, std::move(action)});
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const Timed& a, const Timed& b) { return a.when < b.when; });
    }
    void atSeconds(double seconds, Action action) {
        at(platform::secondsToGameTime(seconds), std::move(action));
    }

    void sync(platform::HostPort& machine, platform::GameTime now) override {
        while (!pending_.empty() && pending_.front().when <= now) {
            // The action is moved out and its entry erased before it runs, because it may call
            // at() itself and so reorder or reallocate pending_. The loop looks at the front
            // afresh each time, so a follow-up already due at `now` runs within the same sync.
            Action action = std::move(pending_.front().action);
            pending_.erase(pending_.begin());
            action(machine);
        }
    }
    platform::GameTime nextInputTime(platform::GameTime now) override {
        // With nothing pending the answer is an hour ahead of `now`, so there is always a time to
        // return. Otherwise it is the front entry's own time, which sync() has not delivered yet.
        return pending_.empty() ? now + platform::kNanosPerSecond * 3600 : pending_.front().when;
    }

  private:
    struct Timed {
        platform::GameTime when;
        Action action;
    };
    std::vector<Timed> pending_;
};

inline const platform::FontPair& systemFonts() {
    // Loaded on the first call and kept for the life of the process, so the references handed to
    // each test's machine stay valid.
    static const platform::FontPair fonts = [] {
        std::string error;
        auto loaded = platform::loadConsoleFonts("", error);
        if (!loaded) {
            ADD_FAILURE() << "console fonts not found: " << error;
            platform::FontPair empty;
            // Blank glyphs at full size, 256 of 16 bytes and 256 of 8, keep lookups by character
            // code within the arrays after the failure has been recorded.
            empty.text8x16.height = 16;
            empty.text8x16.glyphs.assign(256 * 16, 0);
            empty.graphics8x8.height = 8;
            empty.graphics8x8.glyphs.assign(256 * 8, 0);
            return empty;
        }
        return *loaded;
    }();
    return fonts;
}

// Fresh machine and GameState for every test; the machine is bound for the game code.
class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gs = GameState{};
        machine_ =
            std::make_unique<platform::Machine>(systemFonts().text8x16, systemFonts().graphics8x8);
        machine_->attachHost(&host_);
        // Binding comes last, once the new machine exists and has its host; GameState has been
        // reset before that, so nothing from the previous test carries over.
        bindMachine(machine_.get());
    }
    void TearDown() override {
        // Unbound before the machine is destroyed, so the game code is never left bound to a dead
        // object.
        bindMachine(nullptr);
        machine_.reset();
    }

    platform::Machine& machine() { return *machine_; }
    TestHost& host() { return host_; }

    // A VGA image of one colour.
    static platform::SpriteImage solid(int width, int height, int colour) {
        // One byte per pixel, so a 14 by 8 image takes 112 bytes, and the colour has to fit in 0
        // to 255.
        return platform::packSpriteImage(
            platform::AdapterFormat::Vga, width, height,
            std::vector<std::uint8_t>(static_cast<std::size_t>(width * height),
                                      static_cast<std::uint8_t>(colour)));
    }
    // Pixels of a rectangle (corners included) of one colour, and of any colour but 0.
    int pixelsOf(int colour, int x1, int y1, int x2, int y2) const {
        return countPixels(x1, y1, x2, y2, [colour](int c) { return c == colour; });
    }
    int litPixels(int x1, int y1, int x2, int y2) const {
        return countPixels(x1, y1, x2, y2, [](int c) { return c != 0; });
    }

    TestHost host_;
    std::unique_ptr<platform::Machine> machine_;

  private:
    template <typename Wanted>
    int countPixels(int x1, int y1, int x2, int y2, Wanted wanted) const {
        int n = 0;
        // Both ends are included: x to x + 13 and y to y + 7 cover 14 * 8 = 112 pixels. A
        // rectangle whose second corner lies before the first counts 0.
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (wanted(machine_->pixelAt(x, y))) ++n;
        return n;
    }
};

}  // namespace vex::test
