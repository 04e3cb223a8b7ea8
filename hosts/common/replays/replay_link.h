// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::hosts {

// A link carries a whole replay in its address's fragment: "#r=" and the packed replay
// (replay_pack.h), raw-deflated and in URL-safe base64. The page makes the same links with the
// browser's own deflate.
constexpr std::string_view kLinkFragmentStart = "#r=";
// A fragment longer than this is no link this program made.
constexpr std::size_t kLongestLink = std::size_t{8} << 20;

// The fragment's text after "#r=".
std::string replayLinkData(std::string_view replayText);
// The replay a link holds: a whole address, its fragment, or the fragment's data alone.
// Nothing and one line in `error` for a link that holds none.
std::optional<std::string> replayFromLink(std::string_view link, std::string& error);

// True for a text that is one link to a replay (a whole address or "#r=..."), not a replay.
bool isReplayLink(std::string_view text);
// What a command line's replay argument holds: the file's text (`fileText`, nothing when it
// could not be read) or, when that is a link, or the argument itself is one, the replay
// linked. Nothing, with `error` set only for a link that holds no replay.
std::optional<std::string> replayOrLinked(std::string_view argument,
                                          std::optional<std::string> fileText, std::string& error);

// A command line's replay argument as a message names it: a link of thousands of characters is
// cut to its start and its length, so that what is said of it stays a line.
std::string shownArgument(std::string_view argument);

// Raw deflate at zlib's best, as the link carries it.
std::vector<std::uint8_t> deflateRaw(const std::vector<std::uint8_t>& bytes);

}  // namespace vex::hosts
