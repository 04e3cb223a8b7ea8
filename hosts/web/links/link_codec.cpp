// SPDX-License-Identifier: GPL-3.0-or-later
// The page's replay links, a module of their own that the page loads only when it makes or
// opens a link, so the first visit stays light. The packing is the game's, shared with the
// desktop; the page deflates and inflates with the browser's own streams.

#include <emscripten.h>

#include <string>
#include <vector>

#include "hosts/common/replays/replay_pack.h"

namespace {

std::vector<std::uint8_t> packed;
std::string unpacked;

}  // namespace

extern "C" {

// The replay's text packed; its size in *size. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vex_replay_pack(const char* text, int* size) {
    packed = vex::hosts::packReplay(text);
    *size = static_cast<int>(packed.size());
    return packed.data();
}

// The text packed in `bytes`, *ok 1; or one line saying why there is none, *ok 0.
EMSCRIPTEN_KEEPALIVE const char* vex_replay_unpack(const std::uint8_t* bytes, int size, int* ok) {
    std::string error;
    auto text = vex::hosts::unpackReplay(
        std::vector<std::uint8_t>(bytes, bytes + (size > 0 ? size : 0)), error);
    *ok = text ? 1 : 0;
    unpacked = text ? std::move(*text) : error;
    return unpacked.c_str();
}

}  // extern "C"
