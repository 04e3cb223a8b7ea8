// SPDX-License-Identifier: GPL-3.0-or-later
// --verify takes a link as well as a file: the link itself, or a file holding one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hosts/common/replays/replay_link.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace vex::test {
namespace {

TEST(ReplayLinkVerify, ALinkVerifiesAsItsReplayDoes) {
    const fs::path file =
        fs::path(VEX_SOURCE_DIR) / "tests/replays/two-players-vga-medium.vexreplay";
    std::ifstream in(file, std::ios::binary);
    const std::string replay((std::istreambuf_iterator<char>(in)), {});
    const std::string link = "http://127.0.0.1:8000/" + std::string(hosts::kLinkFragmentStart) +
                             hosts::replayLinkData(replay);
    ScratchDir dir;
    const fs::path linkFile = dir.path() / "link.txt";
    std::ofstream(linkFile) << link << "\n";
    for (const std::string& argument : {link, linkFile.string()}) {
        const RunResult r = runGame({{"--verify", argument}, {}, dir.path(), false});
        EXPECT_EQ(r.exitStatus, 0) << r.output << r.errorText;
        EXPECT_NE(r.output.find("\"verified\":true"), std::string::npos) << r.output;
    }
    // A link cut short is one line and the status of a file that is no replay.
    const RunResult cut =
        runGame({{"--verify", link.substr(0, link.size() / 2)}, {}, dir.path(), false});
    const RunResult plain =
        runGame({{"--verify", (dir.path() / "none").string()}, {}, dir.path(), false});
    EXPECT_NE(cut.exitStatus, 0);
    EXPECT_EQ(cut.exitStatus, plain.exitStatus);
    EXPECT_NE(cut.errorText.find("replay link"), std::string::npos) << cut.errorText;
    EXPECT_EQ(cut.errorLines(), 1) << cut.errorText;
    // The line names a link of a thousand characters by its start and its length, for --watch
    // too (which refuses it before any window opens).
    const std::string length = "(" + std::to_string(link.size() / 2) + " characters)";
    const RunResult watched =
        runGame({{"--watch", link.substr(0, link.size() / 2)}, {}, dir.path(), false});
    EXPECT_EQ(watched.exitStatus, 2) << watched.errorText;
    for (const RunResult* r : {&cut, &watched}) {
        EXPECT_LT(r->errorText.size(), 200u) << r->errorText;
        EXPECT_NE(r->errorText.find(length), std::string::npos) << r->errorText;
        EXPECT_EQ(r->errorLines(), 1) << r->errorText;
    }
}

}  // namespace
}  // namespace vex::test
