// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace vex::test {
namespace {

#ifdef VEX_WINDOW_MODULE

// A copy of the program in a folder of its own, as a user who copied the binary alone has it;
// with `withModule`, its window module beside it where an installed program looks.
struct ProgramCopy {
    ScratchDir dir;
    fs::path binary = dir / "bin" / "vexaron";

    explicit ProgramCopy(bool withModule) {
        fs::create_directories(binary.parent_path());
        fs::copy_file(VEX_BINARY, binary);
        if (withModule) {
            const fs::path module = binary.parent_path() / VEX_MODULES_FROM_PROGRAM /
                                    fs::path(VEX_WINDOW_MODULE).filename();
            fs::create_directories(module.parent_path());
            fs::copy_file(VEX_WINDOW_MODULE, module);
        }
    }

    RunResult run(std::vector<std::string> args) const {
        return runGame(
            {std::move(args), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, dir.path(), false},
            binary);
    }
};

// A two-second game recorded by the program as built, and its dump.
struct Recorded {
    ScratchDir dir;
    fs::path replay = dir / "game.vexreplay";
    std::string dump;

    Recorded() {
        writeFile(dir / "input.txt", "clock 12:00:00\n0.5 tap enter\n1 tap 1\n1.5 tap space\n");
        const RunResult r =
            runGame({{"--headless", "--input", (dir / "input.txt").string(), "--run-for", "2",
                      "--settings", (dir / "vexaron.dat").string(), "--record", replay.string(),
                      "--dump", (dir / "dump.txt").string()},
                     {},
                     dir.path(),
                     false});
        EXPECT_EQ(r.exitStatus, 0) << r.errorText;
        dump = readFile(dir / "dump.txt");
    }
};

TEST(WindowModule, WithoutItTheProgramStillPlaysHeadlessAndVerifies) {
    const ProgramCopy lone(false);
    const Recorded game;
    const RunResult replayed = lone.run({"--headless", "--input", game.replay.string(), "--dump",
                                         (lone.dir / "dump.txt").string()});
    EXPECT_EQ(replayed.exitStatus, 0) << replayed.errorText;
    EXPECT_EQ(readFile(lone.dir / "dump.txt"), game.dump);
    const RunResult verified = lone.run({"--verify", game.replay.string()});
    EXPECT_EQ(verified.exitStatus, 0) << verified.errorText;
    EXPECT_NE(verified.output.find("\"verified\":true"), std::string::npos) << verified.output;
}

TEST(WindowModule, WithoutItWhatNeedsTheWindowIsOneLine) {
    const ProgramCopy lone(false);
    const Recorded game;
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"a game in the window", {"--run-for", "1", "--settings", "vexaron.dat"}},
        {"watching a replay", {"--watch", game.replay.string()}},
    };
    for (const auto& c : cases) {
        const RunResult r = lone.run(c.args);
        EXPECT_EQ(r.exitStatus, 1) << c.what << ": " << r.errorText;
        EXPECT_EQ(r.errorLines(), 1) << c.what << ": " << r.errorText;
        // What is missing, and both places it was looked for.
        EXPECT_EQ(r.errorText,
                  "vexaron: the window module vexaron-window.so is missing (looked in " +
                      lone.binary.parent_path().string() + " and " +
                      (lone.dir / "lib" / "vexaron").string() + ")\n")
            << c.what;
    }
}

TEST(WindowModule, AnInstalledProgramFindsItWhereItIsInstalled) {
    const ProgramCopy installed(true);
    // Loaded, the window itself finds no display: its own line, not the module's.
    const RunResult r = installed.run({"--run-for", "1", "--settings", "vexaron.dat"});
    EXPECT_EQ(r.exitStatus, 1) << r.errorText;
    EXPECT_EQ(r.errorLines(), 1) << r.errorText;
    EXPECT_EQ(r.errorText.find("module"), std::string::npos) << r.errorText;
}

#endif

}  // namespace
}  // namespace vex::test
