// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes, read as a link or as a packed replay, give a replay or one line of refusal; a
// replay that comes out packs again to the same text.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/replays/replay_link.h"
#include "hosts/common/replays/replay_pack.h"

namespace {

void check(const std::optional<std::string>& text, const std::string& error) {
    if (!text) {
        if (error.empty() || error.find('\n') != std::string::npos) {
            std::fprintf(stderr, "refusal not one line: '%s'\n", error.c_str());
            std::abort();
        }
        return;
    }
    if (text->size() > vex::hosts::kLargestPackedText) {
        std::fprintf(stderr, "a replay longer than any\n");
        std::abort();
    }
    std::string again;
    auto repacked = vex::hosts::unpackReplay(vex::hosts::packReplay(*text), again);
    if (!repacked || *repacked != *text) {
        std::fprintf(stderr, "packing again changed the text: %s\n", again.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view link(reinterpret_cast<const char*>(data), size);
    std::string error;
    check(vex::hosts::replayFromLink(link, error), error);
    const std::vector<std::uint8_t> bytes(data, data + size);
    check(vex::hosts::unpackReplay(bytes, error), error);
    // The text itself as a replay: packing gives it back whole.
    check(std::string(link), "");
    return 0;
}
