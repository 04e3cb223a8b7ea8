// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::hosts {

// A replay's text in few bytes, for a link: the header's and footer's fields packed (the
// digests as bytes), each event as the time since the one before it and an index into the
// run's own list of event kinds. Any line that would not come back the same is kept as its
// text, so unpacking gives back the very text that was packed, a replay or any script.
// Version 1 wrote each event's millisecond step as one number; 2, made now, writes it in two
// streams, its multiples of 256 and then the rest as one byte, which pack smaller. Both read.
constexpr std::uint8_t kReplayPackVersion = 2;
constexpr std::uint8_t kOldestReplayPackVersion = 1;
// A replay's text is never longer: unpacking stops there, whatever the bytes claim.
constexpr std::size_t kLargestPackedText = std::size_t{16} << 20;

// Where each part of a packed replay ends, in the order they are packed: to tell where a link's
// length goes.
struct PackedLayout {
    std::size_t header = 0;      // the version, the flags and the header's fields or text
    std::size_t kinds = 0;       // the events' kinds: their names, then one for each line
    std::size_t millisHigh = 0;  // the milliseconds from event to event: their multiples of 256
    std::size_t millisLow = 0;   // and the rest, one byte each
    std::size_t subMillis = 0;   // where in its millisecond each event fell
    std::size_t rawLines = 0;    // the lines kept as text
    std::size_t footer = 0;      // the footer's fields or text: the end
};

std::vector<std::uint8_t> packReplay(std::string_view text, PackedLayout* layout = nullptr);
// The text, or nothing and one line in `error` for bytes that are no packed replay.
std::optional<std::string> unpackReplay(const std::vector<std::uint8_t>& packed,
                                        std::string& error);

// URL-safe base64 without padding, as a link's fragment holds it.
std::string toBase64Url(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> fromBase64Url(std::string_view text, std::string& error);

}  // namespace vex::hosts
