// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/frontend/frontend.h"
#include "game/settings/settings.h"
#include "game/settings/settings_file.h"
#include "game/state/game_state.h"
#include "support/machine_fixture.h"
#include "support/scratch_dir.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        path_ = (dir_ / "vexaron.dat").string();
        settingsFilePath = path_;
    }
    void TearDown() override {
        closeSettingsFile();
        settingsFilePath.clear();
        MachineTest::TearDown();
    }

    std::string fileBytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A file of the header line followed by `record`, which starts at position 55.
    void writeFile(const std::string& record) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << settingsHeaderLine() << record;
    }
    std::string bytesAt(int position, int length) const {
        const std::string bytes = fileBytes();
        return bytes.substr(static_cast<std::size_t>(position - 1),
                            static_cast<std::size_t>(length));
    }
    // Closes and opens again, as the next run of the program does.
    void restart() {
        closeSettingsFile();
        gs = GameState{};
        loadHighScore();
    }

    ScratchDir scratch_;
    fs::path dir_ = scratch_.path();
    std::string path_;
};

TEST_F(SettingsStoreTest, MissingFileIsCreatedWithHeaderAndNoData) {
    loadHighScore();
    ASSERT_EQ(gs.settingsFileOpen, 1);
    EXPECT_EQ(gs.highScore, 0);
    const std::string bytes = fileBytes();
    ASSERT_GE(bytes.size(), 73u);
    EXPECT_EQ(bytes.substr(0, 54), settingsHeaderLine());
    EXPECT_EQ(bytes[53], '\n');
    EXPECT_EQ(bytes.substr(0, 8), "VEXARON ");
    // The high score read as 0, so its field was blanked; adapter and speed hold no data.
    EXPECT_EQ(bytes.substr(54, 10), std::string(10, ' '));
    EXPECT_EQ(bytes.substr(70, 3), std::string(3, '\0'));
}

TEST_F(SettingsStoreTest, HighScoreIsStoredRightAlignedWithSignPosition) {
    struct Case {
        int highScore;
        const char* field;
    };
    const Case cases[] = {{1500, "  1500"}, {32767, " 32767"}, {0, "     0"},
                          {7, "     7"},    {-1, "    -1"},    {-32768, "-32768"}};
    for (const Case& c : cases) {
        // Stored lowest of all, as a save never lowers the stored score.
        closeSettingsFile();
        writeFile("-32768ghijklmnopqrs");
        loadHighScore();
        ASSERT_EQ(gs.settingsFileOpen, 1);
        gs.highScore = static_cast<i16>(c.highScore);
        saveHighScore();
        EXPECT_EQ(bytesAt(55, 6), c.field) << c.highScore;
        EXPECT_EQ(bytesAt(61, 13), "ghijklmnopqrs") << "only 55-60 written";
        restart();
        EXPECT_EQ(gs.highScore, c.highScore) << "read back";
    }
}

TEST_F(SettingsStoreTest, StoredHighScoreIsReadAsANumber) {
    struct Case {
        const char* field;
        int highScore;
        bool blanked;  // read as 0, so 55-64 are written as blanks
    };
    const Case cases[] = {
        {"  1500", 1500, false}, {"1500  ", 1500, false}, {" 99999", 32767, false},
        {"abc   ", 0, true},     {"    -1", -1, false},   {" 12.5 ", 12, false},
        {" 13.5 ", 14, false},   {"      ", 0, true},
    };
    for (const Case& c : cases) {
        closeSettingsFile();
        gs = GameState{};
        writeFile(std::string(c.field) + "WXYZ------ 2f");
        loadHighScore();
        EXPECT_EQ(gs.highScore, c.highScore) << c.field;
        EXPECT_EQ(bytesAt(55, 10), c.blanked ? std::string(10, ' ') : std::string(c.field) + "WXYZ")
            << c.field;
    }
}

TEST_F(SettingsStoreTest, ZeroBytesReadAsNoHighScore) {
    writeFile(std::string(19, '\0'));
    loadHighScore();
    EXPECT_EQ(gs.highScore, 0);
    EXPECT_EQ(bytesAt(55, 10), std::string(10, ' '));
}

TEST_F(SettingsStoreTest, HardwareChoiceRoundTrip) {
    writeFile("  1500    ------ 2f");
    loadHighScore();
    gs.adapterChoice = 1;
    gs.speedLetter = "m";
    saveHardwareChoice();
    EXPECT_EQ(bytesAt(71, 3), " 1m");
    EXPECT_EQ(bytesAt(65, 6), "------") << "the unused bytes are not touched";
    restart();
    loadHardwareChoice();
    EXPECT_EQ(gs.adapterChoice, 1);
    EXPECT_EQ(gs.speedLetter, "m");
    EXPECT_EQ(gs.highScore, 1500);
}

TEST_F(SettingsStoreTest, DamagedAdapterNumberIsTakenAsRead) {
    writeFile("  1500    ------ 7f");
    loadHighScore();
    loadHardwareChoice();
    EXPECT_EQ(gs.adapterChoice, 7);
    EXPECT_EQ(gs.speedLetter, "f");
}

// A capital S is not a speed: it is read as it is, and the menu the title screen then runs
// stores its choice.
TEST_F(SettingsStoreTest, InvalidSpeedLetterIsReadAsItIsAndTheMenuChoiceStored) {
    writeFile("  1500    ------ 1S");
    loadHighScore();
    host().atSeconds(1.0, [](platform::HostPort& m) {
        m.keyEvent({0x1C, false, true, '\r'});
        m.keyEvent({0x1C, false, false, '\r'});
    });
    loadHardwareChoice();
    EXPECT_EQ(gs.speedLetter, "S");
    showHardwareMenu();
    ASSERT_TRUE(gs.speedLetter == "s" || gs.speedLetter == "m" || gs.speedLetter == "f");
    EXPECT_EQ(bytesAt(71, 3), " " + std::to_string(gs.adapterChoice) + gs.speedLetter);
}

TEST_F(SettingsStoreTest, ShortFileIsReadAsFarAsItGoesAndExtendedByWrites) {
    writeFile("  1500");  // 60 bytes
    ASSERT_EQ(fileBytes().size(), 60u);
    loadHighScore();
    ASSERT_EQ(gs.settingsFileOpen, 1);
    EXPECT_EQ(gs.highScore, 1500);
    gs.adapterChoice = 2;
    gs.speedLetter = "s";
    saveHardwareChoice();
    const std::string bytes = fileBytes();
    ASSERT_EQ(bytes.size(), 73u);
    EXPECT_EQ(bytes.substr(54, 6), "  1500");
    EXPECT_EQ(bytes.substr(70, 3), " 2s");
}

TEST_F(SettingsStoreTest, UnusablePathRunsWithoutPersistence) {
    struct Case {
        const char* what;
        std::function<std::string(const fs::path&)> prepare;  // returns the path to use
    };
    const Case cases[] = {
        {"directory in its place",
         [](const fs::path& dir) {
             fs::create_directories(dir / "vexaron.dat");
             return (dir / "vexaron.dat").string();
         }},
        {"path under a regular file",
         [](const fs::path& dir) {
             std::ofstream(dir / "plain") << "x";
             return (dir / "plain" / "vexaron.dat").string();
         }},
        {"empty path", [](const fs::path&) { return std::string(); }},
        {"folder that does not exist",
         [](const fs::path& dir) { return (dir / "nowhere" / "vexaron.dat").string(); }},
        {"link to a file that does not exist",
         [](const fs::path& dir) {
             fs::create_symlink(dir / "target.dat", dir / "link.dat");
             return (dir / "link.dat").string();
         }},
    };
    for (const Case& c : cases) {
        closeSettingsFile();
        gs = GameState{};
        settingsFilePath = c.prepare(dir_);
        ::testing::internal::CaptureStderr();
        loadHighScore();
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(gs.settingsFileOpen, 0) << c.what;
        EXPECT_EQ(gs.highScore, 0) << c.what;
        EXPECT_NE(warning.find(settingsFilePath), std::string::npos) << c.what << ": " << warning;
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << c.what << ": " << warning;
        // Nothing is written, and nothing breaks.
        gs.highScore = 1500;
        saveHighScore();
        gs.adapterChoice = 1;
        gs.speedLetter = "m";
        saveHardwareChoice();
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "vexaron.dat"));
    EXPECT_TRUE(fs::is_empty(dir_ / "vexaron.dat"));
    EXPECT_EQ(fs::file_size(dir_ / "plain"), 1u);
    EXPECT_FALSE(fs::exists(dir_ / "nowhere")) << "a named file's folder is never made";
    EXPECT_FALSE(fs::exists(dir_ / "target.dat")) << "nothing is made through a link";
}

// A path that names some other file (a typing error, a link to elsewhere) must never get a
// byte written into it, not even the blanks of a zero high score.
TEST_F(SettingsStoreTest, FileThatIsNotOursIsLeftAsItIs) {
    struct Case {
        const char* what;
        std::string bytes;  // what `other` holds
        bool throughLink;   // vexaron.dat is a link to it
    };
    std::string otherHeader = settingsHeaderLine();
    otherHeader[0] = 'v';
    const Case cases[] = {
        {"a shell start-up file", "alias ll='ls -l'\n" + std::string(100, '#') + "\n", false},
        {"shorter than the header", "VEXARON settings", false},
        {"a header not quite ours", otherHeader + "  1500    ------ 2f", false},
        {"a link to a text file", std::string(80, 't'), true},
        // Empty is fresh only for a file of its own name: a link is the player's to another.
        {"a link to an empty file", "", true},
    };
    for (const Case& c : cases) {
        closeSettingsFile();
        gs = GameState{};
        const fs::path other = dir_ / "other";
        fs::remove(path_);
        std::ofstream(other, std::ios::binary | std::ios::trunc) << c.bytes;
        if (c.throughLink) fs::create_symlink(other, path_);
        settingsFilePath = c.throughLink ? path_ : other.string();
        const fs::file_time_type changed = fs::last_write_time(other);

        ::testing::internal::CaptureStderr();
        loadHighScore();
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(gs.settingsFileOpen, 0) << c.what;
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << c.what << ": " << warning;
        EXPECT_NE(warning.find(settingsFilePath), std::string::npos) << c.what << ": " << warning;
        gs.highScore = 1500;
        saveHighScore();
        gs.adapterChoice = 1;
        gs.speedLetter = "m";
        saveHardwareChoice();
        closeSettingsFile();

        std::ifstream in(other, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << c.what;
        EXPECT_EQ(fs::last_write_time(other), changed) << c.what;
    }
}

// An empty file is as good as a missing one: it becomes ours.
TEST_F(SettingsStoreTest, EmptyFileIsTakenAsNew) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc).flush();
    loadHighScore();
    ASSERT_EQ(gs.settingsFileOpen, 1);
    EXPECT_EQ(fileBytes().substr(0, 54), settingsHeaderLine());
    EXPECT_EQ(bytesAt(55, 10), std::string(10, ' '));
}

// Copy B of the game read the file before copy A stored its score; B's saves must not lower
// what A stored, while the hardware choice goes to whichever chose last.
TEST_F(SettingsStoreTest, SecondCopyNeverLowersTheStoredHighScore) {
    writeFile("     0    ------ 2f");
    loadHighScore();  // this process is copy B
    ASSERT_EQ(gs.settingsFileOpen, 1);
    ASSERT_EQ(gs.highScore, 0);

    // Copy A: a process of its own with its own store on the same file.
    const pid_t copyA = ::fork();
    if (copyA == 0) {
        closeSettingsFile();
        gs = GameState{};
        loadHighScore();
        gs.highScore = 70;
        saveHighScore();
        gs.adapterChoice = 1;
        gs.speedLetter = "s";
        saveHardwareChoice();
        std::_Exit(gs.settingsFileOpen == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(copyA, &status, 0), copyA);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(bytesAt(55, 6), "    70");

    // B's demo game ends with B's stale high score.
    saveHighScore();
    EXPECT_EQ(bytesAt(55, 6), "    70");
    EXPECT_EQ(gs.highScore, 70) << "B now knows the stored score";
    // A higher score of B's own still goes in.
    gs.highScore = 120;
    saveHighScore();
    EXPECT_EQ(bytesAt(55, 6), "   120");
    // B's hardware choice, made after A's, is the one kept.
    EXPECT_EQ(bytesAt(71, 3), " 1s");
    gs.adapterChoice = 2;
    gs.speedLetter = "m";
    saveHardwareChoice();
    EXPECT_EQ(bytesAt(71, 3), " 2m");
    restart();
    EXPECT_EQ(gs.highScore, 120);
}

// Deleted to see the hardware menu again, or emptied, while the game ran: the next save goes
// into the file that is there now, never into the lost one nor after a missing header.
TEST_F(SettingsStoreTest, FileDeletedOrEmptiedWhileRunningGetsTheSave) {
    const struct {
        const char* what;
        void (*change)(const fs::path& file);
    } cases[] = {
        {"deleted", [](const fs::path& file) { fs::remove(file); }},
        {"emptied", [](const fs::path& file) { fs::resize_file(file, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("  1500           2m");
        restart();
        ASSERT_EQ(gs.highScore, 1500);
        c.change(path_);
        gs.highScore = 2000;
        saveHighScore();
        EXPECT_EQ(gs.settingsFileOpen, 1);
        EXPECT_EQ(bytesAt(1, 54), settingsHeaderLine());
        EXPECT_EQ(bytesAt(55, 6), "  2000");
        restart();
        EXPECT_EQ(gs.highScore, 2000);
    }
}

// A program that keeps the file locked (a copy stopped with Ctrl+Z in the middle of a save)
// must not hang this one: it waits a moment, says so, and goes on.
TEST_F(SettingsStoreTest, FileKeptLockedByAnotherProgramDoesNotHangTheGame) {
    writeFile("  1500           2m");
    const int holder = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const pid_t copy = ::fork();
    if (copy == 0) {
        loadHighScore();
        const bool loaded = gs.settingsFileOpen == 1 && gs.highScore == 1500;
        gs.highScore = 2000;
        saveHighScore();
        std::_Exit(loaded ? 0 : 1);
    }
    ASSERT_GT(copy, 0);
    int status = 0;
    pid_t ended = 0;
    for (int tenths = 0; tenths < 300 && ended == 0; ++tenths) {
        ended = ::waitpid(copy, &status, WNOHANG);
        if (ended == 0) ::usleep(100000);
    }
    if (ended == 0) {
        ::kill(copy, SIGKILL);
        ::waitpid(copy, &status, 0);
        ADD_FAILURE() << "still waiting for the lock after 30 s";
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(bytesAt(55, 6), "  2000");
    }
    ::close(holder);
}

// An empty file of the kernel's (here the host name, in a namespace of its own so that the
// machine's stays as it is) is no fresh settings file.
TEST_F(SettingsStoreTest, AnEmptyFileOfTheSystemIsLeftAlone) {
    constexpr int kNoNamespace = 3, kWritten = 4, kTaken = 5;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname("before", 6) != 0)
            std::_Exit(kNoNamespace);
        settingsFilePath = "/proc/sys/kernel/hostname";
        loadHighScore();
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        std::_Exit(std::string(name) != "before" ? kWritten : gs.settingsFileOpen ? kTaken : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no namespace of our own";
    EXPECT_NE(WEXITSTATUS(status), kWritten) << "the host name was written";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A file the player may only read: its high score and hardware are used, nothing is written,
// no save counts as lost, and the one warning names the file. Root may write any file, so as
// root the run is a child that is user nobody, who owns the file and may still only read it.
TEST_F(SettingsStoreTest, ReadOnlyFileIsReadButNeverWritten) {
    writeFile("  1500    ------ 2f");
    const std::string before = fileBytes();
    fs::permissions(path_, fs::perms::owner_read);
    auto run = [this, &before] {
        loadHighScore();
        loadHardwareChoice();
        const bool read = gs.settingsFileOpen == 1 && gs.highScore == 1500 &&
                          gs.adapterChoice == 2 && gs.speedLetter == "f";
        gs.highScore = 2000;
        saveHighScore();
        gs.speedLetter = "s";
        saveHardwareChoice();
        return read && fileBytes() == before && !settingsSaveLost() ? 0 : 1;
    };
    if (::geteuid() != 0) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(), 0) << "open " << gs.settingsFileOpen << ", high score " << gs.highScore;
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
        EXPECT_NE(warning.find(path_), std::string::npos);
        return;
    }
    constexpr uid_t kNobody = 65534;
    for (fs::path up = dir_.parent_path(); up != up.root_path(); up = up.parent_path())
        if (::access(up.c_str(), X_OK) != 0 ||
            (fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none)
            GTEST_SKIP() << "as root the check runs as user nobody, who cannot reach " << up
                         << " (is $TMPDIR private?)";
    ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(path_.c_str(), kNobody, kNobody), 0);
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(errors[0]);
        if (::dup2(errors[1], 2) < 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            std::_Exit(125);
        std::_Exit(run());
    }
    ::close(errors[1]);
    std::string warning;
    char buffer[512];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;) warning.append(buffer, n);
    ::close(errors[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_NE(WEXITSTATUS(status), 125) << "could not become user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not read, or written";
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
    EXPECT_NE(warning.find(path_), std::string::npos) << warning;
}

}  // namespace
}  // namespace vex::test

namespace vex::test {
namespace {

// A run's values as the game reads them from its settings, and what it saves.
struct ReadValues {
    StartingSettings read;
    i16 highScoreAfterSave = 0;
};

ReadValues readAndSave(i16 raisedTo) {
    loadHighScore();
    loadHardwareChoice();
    ReadValues values{{gs.highScore, gs.adapterChoice, gs.speedLetter}, 0};
    gs.highScore = std::max(gs.highScore, raisedTo);
    gs.adapterChoice = 1;
    gs.speedLetter = "f";
    saveHardwareChoice();
    saveHighScore();
    values.highScoreAfterSave = gs.highScore;
    return values;
}

TEST_F(SettingsStoreTest, HeldInMemoryTheRecordReadsAsGivenAndNoFileIsTouched) {
    writeFile("  1500    ------ 2f");
    const std::string before = fileBytes();
    const StartingSettings cases[] = {
        {1230, 2, "m"}, {0, 0, "s"}, {32767, 99, "f"}, {-32768, -9, "f"}, {7, 1, ""},
    };
    for (const StartingSettings& held : cases) {
        settingsHeldInMemory = held;
        gs = GameState{};
        const ReadValues values = readAndSave(2000);
        closeSettingsFile();
        settingsHeldInMemory.reset();
        EXPECT_EQ(values.read.highScore, held.highScore);
        EXPECT_EQ(values.read.adapterChoice, held.adapterChoice);
        // No speed reads as a byte that is no speed letter, as a fresh file's does.
        EXPECT_EQ(values.read.speedLetter,
                  held.speedLetter.empty() ? std::string(1, '\0') : held.speedLetter);
        EXPECT_EQ(values.highScoreAfterSave, std::max<i16>(held.highScore, 2000));
    }
    EXPECT_EQ(fileBytes(), before);

    // The same values read from the file, for the record a replay keeps of its run.
    EXPECT_EQ(readStartingSettings(path_), (StartingSettings{1500, 2, "f"}));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(readStartingSettings((dir_ / "none" / "x.dat").string()), StartingSettings{});
}

}  // namespace
}  // namespace vex::test
