// SPDX-License-Identifier: GPL-3.0-or-later
// The length of a replay's link: for each file named, its size, the characters of the link's
// fragment, and what the text merely deflated and in base64url would take. tools/bench.sh
// runs it; a link that does not give the replay back is said and fails the run.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/replays/replay_link.h"
#include "hosts/common/replays/replay_pack.h"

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
        std::printf("%s %zu %zu %zu\n", argv[i], text.size(),
                    vex::hosts::kLinkFragmentStart.size() - 1 + link.size(),
                    vex::hosts::toBase64Url(vex::hosts::deflateRaw(bytes)).size());
    }
    return status;
}
