// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <fstream>
#include <string>

#include "game/flow/game_flow.h"
#include "game/input/input.h"
#include "game/settings/settings.h"
#include "game/settings/settings_file.h"
#include "game/state/game_state.h"
#include "platform/host.h"
#include "support/machine_fixture.h"
#include "support/scratch_dir.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;

class RunProgramTest : public MachineTest {
  protected:
    // The settings file and its path must be in place before runProgram is called, as start-up
    // reads the stored values.
    void SetUp() override {
        MachineTest::SetUp();
        path_ = scratch_ / "vexaron.dat";
        // A stored high score and EGA at high speed, so the title screen needs no menu.
        std::ofstream(path_, std::ios::binary) << settingsHeaderLine() << "  1500    ------ 1f";
        settingsFilePath = path_.string();
    }
    void TearDown() override {
        // The settings file is still open when the program exits, so it is closed here, before its
        // path is cleared.
        closeSettingsFile();
        settingsFilePath.clear();
        MachineTest::TearDown();
    }

    void pressKey(double at_s, std::uint8_t scanCode, char ascii) {
        // runProgram doesn't return until the program ends, so keys are queued beforehand for a
        // given machine time. The values are copied because the event runs after this call has
        // returned.
        host().atSeconds(at_s, [=](platform::HostPort& m) {
            m.keyEvent({scanCode, false, true, ascii});
            m.keyEvent({scanCode, false, false, ascii});
        });
    }

    // Runs the program until it ends; true when it ended by ProgramExit.
    bool runToExit() {
        // Leaving the program throws ProgramExit; a plain return gives false, and a different
        // exception goes on to fail the test.
        try {
            runProgram();
        } catch (const platform::ProgramExit&) {
            return true;
        }
        return false;
    }

    ScratchDir scratch_;
    fs::path path_;
};

TEST_F(RunProgramTest, EscOnTheTitleScreenEndsAfterStartUp) {
    pressKey(1.0, 0x01, '\x1b');
    ASSERT_TRUE(runToExit());
    EXPECT_EQ(gs.rowPoints, (RowArray{0, 30, 20, 20, 10, 10}));
    EXPECT_EQ(gs.mysteryPoints, (std::array<i16, 5>{175, 50, 100, 150, 125}));
    EXPECT_EQ(gs.escKey, "\x1b");
    EXPECT_EQ(gs.livesPerGame, 3);
    EXPECT_EQ(gs.keyboardHandlerCode, kKeyboardHandlerWords);
    EXPECT_EQ(gs.settingsFileOpen, 1);
    EXPECT_EQ(gs.highScore, 1500);
    EXPECT_EQ(machine().screenMode(), platform::ScreenMode::Text80) << "no graphics mode set";
}

TEST_F(RunProgramTest, AKeyOnTheTitleScreenLeadsToTheAttractScreenInTheStoredMode) {
    pressKey(1.0, 0x39, ' ');
    // The first key leaves the title screen at 1 s, and Esc ends the program from the attract
    // screen at 4 s. The 1 and the f checked below are the last two characters of the stored line.
    pressKey(4.0, 0x01, '\x1b');
    ASSERT_TRUE(runToExit());
    EXPECT_EQ(gs.adapterChoice, 1);
    EXPECT_EQ(gs.speedLetter, "f");
    EXPECT_EQ(gs.cellDelay, 1);
    EXPECT_EQ(gs.soundOn, 1);
    EXPECT_FALSE(gs.images.alien10A.empty());
    EXPECT_EQ(machine().screenMode(), platform::ScreenMode::Ega);
}

}  // namespace
}  // namespace vex::test
