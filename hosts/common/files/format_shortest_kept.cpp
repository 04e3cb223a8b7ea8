// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <cstring>
#include <string>

#include "hosts/common/files/decimal_time.h"

namespace vex::hosts {

// Finding the shortest text takes tens of thousands of instructions, and a game's tones use a
// few dozen durations: each value's text is kept the first time, until the table is full (a
// value that finds no room is worked out every time).
std::string formatShortest(float value) {
    struct Kept {
        std::uint32_t bits;
        std::uint8_t size;  // 0: empty (no value's text is)
        char text[15];      // the longest, "-1.17549435e-38", fits
    };
    constexpr std::uint32_t kSlots = 256;
    constexpr int kProbes = 16;
    thread_local Kept kept[kSlots] = {};
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t home = (bits * 2654435761u) >> 24;
    Kept* free = nullptr;
    for (int probe = 0; probe < kProbes && free == nullptr; ++probe) {
        Kept& slot = kept[(home + probe) % kSlots];
        if (slot.size == 0)
            free = &slot;
        else if (slot.bits == bits)
            return std::string(slot.text, slot.size);
    }
    std::string text = findShortestText(value);
    if (free != nullptr && text.size() <= sizeof free->text) {
        free->bits = bits;
        free->size = static_cast<std::uint8_t>(text.size());
        std::memcpy(free->text, text.data(), text.size());
    }
    return text;
}

}  // namespace vex::hosts
