// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "platform/host_port.h"

namespace vex::hosts {

// Tones on their way from the game thread to the sound callback, without a lock: one thread
// pushes, one takes, and neither ever waits for the other, so a callback is never held up by
// the game (nor the game by a callback).
class ToneQueue {
  public:
    // Far more than the game can ask for between two callbacks (its own queue holds 32).
    static constexpr std::size_t kCapacity = 1024;

    // The game's side. False, and the tone dropped, when the queue is full: the device has
    // stopped taking them.
    bool push(const platform::ToneRecord& tone) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
        slots_[tail % kCapacity] = tone;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    // The callback's side: hands every tone pushed so far to `take`, oldest first.
    template <typename Take>
    int drain(Take&& take) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        for (std::size_t i = head; i != tail; ++i) take(slots_[i % kCapacity]);
        head_.store(tail, std::memory_order_release);
        return static_cast<int>(tail - head);
    }
    // The callback's side: nothing pushed since the last drain.
    bool empty() const {
        return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_relaxed);
    }

  private:
    std::array<platform::ToneRecord, kCapacity> slots_{};
    // Counts of tones pushed and taken; they only grow (a size_t does not wrap in a run).
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::atomic<std::size_t> head_{0};
};

}  // namespace vex::hosts
