// SPDX-License-Identifier: GPL-3.0-or-later
// The length of a replay's link: for each file named, its size, the characters of the link's
// fragment, and what the text merely deflated and in base64url would take; then a line of where
// those characters go. tools/bench.sh runs it; a link that does not give the replay back is said
// and fails the run.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/replays/replay_link.h"
#include "hosts/common/replays/replay_pack.h"

namespace {

// Each part's share of the link's characters: what the link of the packed bytes up to the
// part's end has more than the one up to its start. The compressor reads the parts in order,
// so each is charged what it costs after the ones before; the shares add up to the link.
std::string shares(const std::vector<std::uint8_t>& packed, const vex::hosts::PackedLayout& at) {
    const struct {
        const char* name;
        std::size_t end;
    } parts[] = {
        {"header", at.header},
        {"event kinds", at.kinds},
        {"gaps' high bytes", at.millisHigh},
        {"gaps' low bytes", at.millisLow},
        {"sub-millisecond times", at.subMillis},
        {"lines kept as text", at.rawLines},
        {"footer", at.footer},
    };
    std::string text =
        "fragment start " + std::to_string(vex::hosts::kLinkFragmentStart.size() - 1);
    std::size_t before = 0;
    for (const auto& part : parts) {
        const std::vector<std::uint8_t> prefix(packed.begin(),
                                               packed.begin() + static_cast<long>(part.end));
        const std::size_t upTo = vex::hosts::toBase64Url(vex::hosts::deflateRaw(prefix)).size();
        text += std::string(", ") + part.name + " " + std::to_string(upTo - before);
        before = upTo;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        const std::string text = read.str();
        const std::string link = vex::hosts::replayLinkData(text);
        std::string error;
        const auto back = vex::hosts::replayFromLink(link, error);
        if (!back || *back != text) {
            std::fprintf(stderr, "%s: the link does not give the replay back: %s\n", argv[i],
                         error.c_str());
            status = 1;
        }
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        vex::hosts::PackedLayout layout;
        const std::vector<std::uint8_t> packed = vex::hosts::packReplay(text, &layout);
        std::printf("%s %zu %zu %zu\n", argv[i], text.size(),
                    vex::hosts::kLinkFragmentStart.size() - 1 + link.size(),
                    vex::hosts::toBase64Url(vex::hosts::deflateRaw(bytes)).size());
        std::printf("%s %s\n", argv[i], shares(packed, layout).c_str());
    }
    return status;
}
