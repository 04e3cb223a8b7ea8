// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does with damaged settings, odd command lines and broken input scripts:
// the expected outcome of every case stands beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "game/settings/settings_file.h"
#include "platform/font.h"
#include "support/program_run.h"

namespace vex::test {
namespace {

// Looks at the screen at 0.3 s, leaves it with Enter at 0.5 s and looks again at 3 s.
constexpr const char* kLookAround =
    "0.3 dump first.txt\n0.5 tap enter\n3 dump screen.txt\n3 quit\n";

enum class Screen { Menu, Attract, Other };

// The menu is what the first look finds; the attract screen what the second one finds.
Screen screenIn(const fs::path& dir) {
    if (readFile(dir / "first.txt").find("HARDWARE CONFIGURATION") != std::string::npos)
        return Screen::Menu;
    if (readFile(dir / "screen.txt").rfind("graphics ", 0) == 0) return Screen::Attract;
    return Screen::Other;
}

std::string withRecord(const std::string& highScore6, const std::string& adapterSpeed3) {
    return settingsHeaderLine() + highScore6 + std::string(10, ' ') + adapterSpeed3;
}

struct SettingsCase {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& file)> prepare;
    const char* settingsName;    // where --settings points, inside the scratch dir
    Screen screen;               // what is on screen at 3 s
    bool complains;              // one line on stderr
    const char* highScoreField;  // bytes 55-60 after the run; nullptr: not checked
    bool leftAlone = false;      // not ours: its bytes and time of change stay as they were
};

// When the file (what a link names) last had its bytes changed; zero when it is missing.
timespec changeTime(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    return info.st_mtim;
}

void write(const fs::path& file, const std::string& bytes) {
    writeFile(file, bytes);
    giveToNobody(file);
}

TEST(BadInput, SettingsFile) {
    std::mt19937 random(7);
    std::string noise(300, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    noise[72] = 'x';  // the speed byte: not a valid letter

    const std::vector<SettingsCase> cases = {
        // Created with an empty record: no speed yet, so the menu; the run's end saves 0.
        {"missing", [](auto&, auto&) {}, "vexaron.dat", Screen::Menu, false, "     0"},
        {"empty", [](auto&, auto& f) { write(f, ""); }, "vexaron.dat", Screen::Menu, false,
         "     0"},
        // The score is read as far as the file goes; the missing speed brings the menu.
        {"cut short at 60 bytes",
         [](auto&, auto& f) { write(f, withRecord("  1500", " 2m").substr(0, 60)); }, "vexaron.dat",
         Screen::Menu, false, "  1500"},
        // Not ours: one line, no persistence, and not a byte of it written.
        {"random bytes", [&](auto&, auto& f) { write(f, noise); }, "vexaron.dat", Screen::Menu,
         true, nullptr, true},
        {"some other text file", [](auto&, auto& f) { write(f, std::string(200, '#') + "\n"); },
         ".bashrc", Screen::Menu, true, nullptr, true},
        {"a link to some other file",
         [](auto& d, auto& f) {
             write(d / "notes.txt", std::string(100, 'n'));
             fs::create_symlink(d / "notes.txt", f);
         },
         "vexaron.dat", Screen::Menu, true, nullptr, true},
        // A named file's folder is never made.
        {"in a folder that does not exist", [](auto&, auto&) {}, "nowhere/vexaron.dat",
         Screen::Menu, true, nullptr},
        // Unusable: one line, then a run without persistence (the menu every time).
        {"a directory in its place",
         [](auto&, auto& f) {
             fs::create_directory(f);
             giveToNobody(f);
         },
         "vexaron.dat", Screen::Menu, true, nullptr},
        // Read, so its hardware choice counts, and said once that nothing will be saved.
        {"read-only",
         [](auto&, auto& f) {
             write(f, withRecord("  1500", " 2m"));
             fs::permissions(f, fs::perms::owner_read | fs::perms::group_read);
         },
         "vexaron.dat", Screen::Attract, true, "  1500"},
        {"a link to an empty file elsewhere",
         [](auto& d, auto& f) {
             write(d / "empty.txt", "");
             fs::create_symlink(d / "empty.txt", f);
         },
         "vexaron.dat", Screen::Menu, true, nullptr, true},
        {"in an unwritable directory",
         [](auto& d, auto&) {
             fs::create_directory(d / "locked");
             giveToNobody(d / "locked");
             fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
         },
         "locked/vexaron.dat", Screen::Menu, true, nullptr},
        // Lower case only.
        {"speed byte S", [](auto&, auto& f) { write(f, withRecord("     0", " 1S")); },
         "vexaron.dat", Screen::Menu, false, nullptr},
        // Too big for 16 bits: taken as the nearest that fits, and saved so at the end.
        {"high score 99999", [](auto&, auto& f) { write(f, withRecord(" 99999", " 2m")); },
         "vexaron.dat", Screen::Attract, false, " 32767"},
        // No number: 0, the field blanked at start and saved as 0 at the end.
        {"high score abc", [](auto&, auto& f) { write(f, withRecord("   abc", " 2m")); },
         "vexaron.dat", Screen::Attract, false, "     0"},
        {"high score -1", [](auto&, auto& f) { write(f, withRecord("    -1", " 2m")); },
         "vexaron.dat", Screen::Attract, false, "    -1"},
        {"all zero bytes",
         [](auto&, auto& f) { write(f, settingsHeaderLine() + std::string(19, '\0')); },
         "vexaron.dat", Screen::Menu, false, "     0"},
    };
    std::string why;
    if (::geteuid() == 0 && binaryForNobody(why).empty())
        GTEST_SKIP() << "these cases run the game as user nobody, and " << why;
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDir scratch;
        giveToNobody(scratch.path());
        const fs::path& dir = scratch.path();
        const fs::path file = dir / c.settingsName;
        c.prepare(dir, file);
        const std::string bytesBefore = c.leftAlone ? readFile(file) : "";
        const timespec changedBefore = changeTime(file);
        write(dir / "input.txt", kLookAround);
        const RunResult run = runGame(
            {{"--headless", "--input", "input.txt", "--settings", file.string()}, {}, dir, true});
        EXPECT_EQ(run.exitStatus, 0) << run.errorText;
        EXPECT_EQ(screenIn(dir), c.screen);
        if (c.complains) {
            EXPECT_EQ(run.errorLines(), 1) << run.errorText;
            EXPECT_NE(run.errorText.find(c.settingsName), std::string::npos) << run.errorText;
        } else {
            EXPECT_EQ(run.errorText, "");
        }
        if (c.leftAlone) {
            EXPECT_EQ(readFile(file), bytesBefore);
            const timespec changedAfter = changeTime(file);
            EXPECT_TRUE(changedAfter.tv_sec == changedBefore.tv_sec &&
                        changedAfter.tv_nsec == changedBefore.tv_nsec);
        }
        EXPECT_EQ(fs::exists(dir / "nowhere"), false);
        if (c.highScoreField != nullptr) {
            const std::string bytes = readFile(file);
            ASSERT_GE(bytes.size(), 60u);
            EXPECT_EQ(bytes.substr(54, 6), c.highScoreField);
        }
    }
}

struct CommandLineCase {
    std::vector<std::string> args;
    int exitStatus;
    std::optional<std::string> error;  // the one line on stderr, "" for none; unset: any one line
};

TEST(BadInput, CommandLine) {
    const std::vector<CommandLineCase> cases = {
        // The number is read as BASIC reads it; anything not above 0 leaves the speed alone.
        {{"abc"}, 0, ""},
        {{"-5"}, 0, ""},
        {{"0.5"}, 0, ""},
        {{"2.5"}, 0, ""},
        {{"40000"}, 0, ""},
        {{"1e3"}, 0, ""},
        {{"--frobnicate"}, 2, "vexaron: unknown option --frobnicate (try --help)\n"},
        {{"--settings"}, 2, "vexaron: option --settings needs a value\n"},
        {{"--run-for", "soon"}, 2, std::nullopt},
        {{"--scale", "0"}, 2, std::nullopt},
        // What the user typed comes back on one line of text: controls and bytes that are not
        // UTF-8 escaped, printable UTF-8 kept, a long word cut short.
        {{"--scale", "\x1b[2J\nx\xff"},
         2,
         "vexaron: --scale needs a whole number from 1 to 16, not '\\x1b[2J\\x0ax\\xff'\n"},
        {{"--scale", "dr\xc3\xbc\xc2\x9b"},
         2,
         "vexaron: --scale needs a whole number from 1 to 16, not 'dr\xc3\xbc\\xc2\\x9b'\n"},
        {{"--frob\nx"}, 2, "vexaron: unknown option --frob\\x0ax (try --help)\n"},
        {{"--volume", std::string(5000, '9')},
         2,
         "vexaron: --volume needs a whole number from 0 to 100, not '" + std::string(40, '9') +
             "...'\n"},
        {{"--input", "no\nsuch"},
         2,
         "vexaron: no\\x0asuch: cannot read the input script: No such file or directory\n"},
        // An output over the settings file or the script, however it is spelt, would lose them.
        {{"--record", "vexaron.dat"},
         2,
         "vexaron: --record vexaron.dat would overwrite the settings file\n"},
        {{"--dump", "./input.txt"},
         2,
         "vexaron: --dump ./input.txt would overwrite the input script\n"},
        {{"--tone-log", "link.txt"},
         2,
         "vexaron: --tone-log link.txt would overwrite the input script\n"},
        // Two outputs into one file would lose one of them; into a device, nothing is lost.
        {{"--record", "same.txt", "--dump", "same.txt"},
         2,
         "vexaron: --record same.txt and --dump same.txt would overwrite each other\n"},
        {{"--tone-log", "input.txt.csv", "--screenshot", "./sub/../input.txt.csv"},
         2,
         "vexaron: --screenshot ./sub/../input.txt.csv and --tone-log input.txt.csv would "
         "overwrite each other\n"},
        {{"--dump", "/dev/null", "--tone-log", "/dev/null"}, 0, ""},
        // A full disk is no success, nor is a folder a script.
        {{"--record", "/dev/full"}, 1, std::nullopt},
        {{"--input", "."}, 2, std::nullopt},
        {{"--watch", "input.txt"},
         2,
         "vexaron: --watch plays a replay in the window; it goes with none of --headless, "
         "--input and --record\n"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ScratchDir scratch;
        const fs::path& dir = scratch.path();
        writeFile(dir / "input.txt", kLookAround);
        writeFile(dir / "vexaron.dat", withRecord("     0", " 2m"));
        fs::create_symlink(dir / "input.txt", dir / "link.txt");
        std::vector<std::string> args = {"--headless", "--input", "input.txt", "--settings",
                                         (dir / "vexaron.dat").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = runGame({args, {}, dir, false});
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        if (c.error) {
            EXPECT_EQ(run.errorText, *c.error);
        } else {
            EXPECT_EQ(run.errorLines(), 1) << run.errorText;
        }
        if (c.exitStatus == 0) {
            EXPECT_EQ(screenIn(dir), Screen::Attract);
        }
        EXPECT_EQ(readFile(dir / "input.txt"), kLookAround);
        EXPECT_EQ(readFile(dir / "vexaron.dat").substr(0, 54), settingsHeaderLine());
    }
}

// A replay that cannot be watched is one line and no window, before any display is asked for.
TEST(BadInput, AReplayThatCannotBeWatched) {
    struct Case {
        const char* name;
        std::string replay;  // "" for none at all
        const char* starts;
    };
    const Case cases[] = {
        {"missing", "", "vexaron: game.vexreplay: cannot read the replay: "},
        {"a bad line", "# vexaron replay 1\nclock 12:00:00\n1 tap nothing\n",
         "vexaron: game.vexreplay:3: unknown key 'nothing'"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0",
                     9),
         "vexaron: game.vexreplay:1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDir scratch;
        if (!c.replay.empty()) writeFile(scratch.path() / "game.vexreplay", c.replay);
        const RunResult run =
            runGame({{"--watch", "game.vexreplay"}, {{"DISPLAY", ""}}, scratch.path(), false});
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.errorLines(), 1) << run.errorText;
        EXPECT_EQ(run.errorText.rfind(c.starts, 0), 0u) << run.errorText;
    }
}

// The window's measuring logs, named in the environment, and a script's outputs follow the
// rules of every output: never over the settings file, the script or another output. Refused
// before the window opens, so no display is needed.
TEST(BadInput, EveryOutputKeepsClearOfTheOthers) {
    const struct {
        std::vector<std::pair<std::string, std::string>> environment;
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{{"VEXARON_PACING_LOG", "vexaron.dat"}},
         {},
         "vexaron: VEXARON_PACING_LOG vexaron.dat would overwrite the settings file\n"},
        {{{"VEXARON_AUDIO_LOG", "./input.txt"}},
         {},
         "vexaron: VEXARON_AUDIO_LOG ./input.txt would overwrite the input script\n"},
        {{{"VEXARON_PACING_LOG", "log.txt"}, {"VEXARON_AUDIO_LOG", "log.txt"}},
         {},
         "vexaron: VEXARON_PACING_LOG log.txt and VEXARON_AUDIO_LOG log.txt would overwrite "
         "each other\n"},
        {{{"VEXARON_AUDIO_LOG", "record.txt"}},
         {"--record", "record.txt"},
         "vexaron: --record record.txt and VEXARON_AUDIO_LOG record.txt would overwrite each "
         "other\n"},
        {{},
         {"--headless", "--dump", "out.txt"},
         "vexaron: --dump out.txt and input.txt: dump ./out.txt would overwrite each other\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ScratchDir scratch;
        const fs::path& dir = scratch.path();
        const std::string script = "0.3 dump ./out.txt\n0.5 quit\n";
        writeFile(dir / "input.txt", script);
        const std::string settings = withRecord("  1500", " 2m");
        writeFile(dir / "vexaron.dat", settings);
        std::vector<std::string> args = {"--input", "input.txt", "--settings", "vexaron.dat"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto environment = c.environment;
        environment.push_back({"DISPLAY", ""});
        const RunResult run = runGame({args, environment, dir, false});
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.errorText, c.error);
        EXPECT_EQ(readFile(dir / "input.txt"), script);
        EXPECT_EQ(readFile(dir / "vexaron.dat"), settings);
    }
}

// A replay being watched is an input too: no output and no measuring log may be written over
// it (it was read whole first, so nothing else would stop it being lost).
TEST(BadInput, NoOutputOfAWatchGoesOverItsReplay) {
    const struct {
        std::vector<std::pair<std::string, std::string>> environment;
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{{"VEXARON_SEEK_LOG", "game.vexreplay"}},
         {},
         "vexaron: VEXARON_SEEK_LOG game.vexreplay would overwrite the replay being watched\n"},
        {{},
         {"--dump", "./game.vexreplay"},
         "vexaron: --dump ./game.vexreplay would overwrite the replay being watched\n"},
        {{{"VEXARON_SEEK_LOG", "log.txt"}},
         {"--screenshot", "log.txt"},
         "vexaron: --screenshot log.txt and VEXARON_SEEK_LOG log.txt would overwrite each "
         "other\n"},
    };
    const std::string replay = "# vexaron replay 1\nclock 12:00:00\n1 quit\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ScratchDir scratch;
        writeFile(scratch.path() / "game.vexreplay", replay);
        std::vector<std::string> args = {"--watch", "game.vexreplay"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto environment = c.environment;
        environment.push_back({"DISPLAY", ""});
        const RunResult run = runGame({args, environment, scratch.path(), false});
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.errorText, c.error);
        EXPECT_EQ(readFile(scratch.path() / "game.vexreplay"), replay);
    }
}

struct ScriptCase {
    std::string script;
    const char* where;  // the "input.txt:LINE:" that must start the one error line
    const char* shows =
        nullptr;  // what the line must show of a word that is not text; nullptr: nothing
};

// Only printable ASCII reaches the terminal, and not much of it.
bool isSaneLine(const std::string& text) {
    if (text.size() > 200 || text.empty() || text.back() != '\n') return false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte >= 0x7F) return false;
    }
    return true;
}

TEST(BadInput, InputScripts) {
    const std::vector<ScriptCase> cases = {
        {"1.2.3 tap space\n", "input.txt:1:"},
        {"# fine\n-1 tap space\n", "input.txt:2:"},
        {"abc tap space\n", "input.txt:1:"},
        {"1e3 tap space\n", "input.txt:1:"},
        {"1.0000000001 tap space\n", "input.txt:1:"},    // more than nine decimals
        {"2 tap space\n1 tap space\n", "input.txt:2:"},  // backwards
        {"1 tap hyperspace\n", "input.txt:1:"},
        {"1 tap key:zz\n", "input.txt:1:"},
        {"1 teleport 3 4\n", "input.txt:1:"},
        {"1 mouse-move ten 0\n", "input.txt:1:"},
        {"1 mouse-down thumb\n", "input.txt:1:"},
        {"1 tap\n", "input.txt:1:"},
        {"clock 25:00:00\n", "input.txt:1:"},
        // Bytes that are no text: shown escaped, and a NUL cuts nothing short.
        {std::string("1 tap sp\0ce\n", 12), "input.txt:1:", "'sp\\x00ce'"},
        {"1 \x1b[2Jtap space\n", "input.txt:1:", "'\\x1b[2Jtap'"},
        {"1 tap " + std::string(5000, '\xff') + "\n", "input.txt:1:", "\\xff\\xff"},
        {std::string("\0\0\0\0", 4), "input.txt:1:", "\\x00"},
        // Its outputs must not land on the settings file or on the script itself.
        {"0.3 dump vexaron.dat\n1 quit\n",
         "input.txt: dump vexaron.dat would overwrite the settings"},
        {"1 screenshot ./input.txt\n2 quit\n", "input.txt: screenshot ./input.txt would overwrite"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 40));
        const ScratchDir scratch;
        const fs::path& dir = scratch.path();
        writeFile(dir / "input.txt", c.script);
        const RunResult run = runGame(
            {{"--headless", "--input", "input.txt", "--settings", (dir / "vexaron.dat").string()},
             {},
             dir,
             false});
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.errorLines(), 1) << run.errorText;
        EXPECT_EQ(run.errorText.rfind(std::string("vexaron: ") + c.where, 0), 0u) << run.errorText;
        EXPECT_TRUE(isSaneLine(run.errorText)) << run.errorText;
        if (c.shows != nullptr) {
            EXPECT_NE(run.errorText.find(c.shows), std::string::npos);
        }
        // Refused before anything ran: no settings file made.
        EXPECT_FALSE(fs::exists(dir / "vexaron.dat"));
    }
}

// A script's dump and screenshot lines never write through a link at the end of the path nor
// into anything but a regular file; a regular file is overwritten, as with --dump.
TEST(BadInput, ScriptOutputsOnlyIntoRegularFiles) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    writeFile(dir / "victim", "precious\n");
    fs::create_symlink(dir / "victim", dir / "link.txt");
    fs::create_symlink(dir / "victim", dir / "link.png");
    fs::create_symlink(dir / "absent", dir / "dangling.txt");
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    writeFile(dir / "plain.txt", std::string(100000, 'x'));
    writeFile(dir / "input.txt",
              "0.3 dump link.txt\n0.3 screenshot link.png\n0.3 dump dangling.txt\n"
              "0.3 dump fifo.txt\n0.3 dump plain.txt\n0.4 quit\n");
    const RunResult run = runGame(
        {{"--headless", "--input", "input.txt", "--settings", (dir / "vexaron.dat").string()},
         {},
         dir,
         false});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errorLines(), 4) << run.errorText;
    for (const char* name : {"link.txt", "link.png", "dangling.txt", "fifo.txt"})
        EXPECT_NE(run.errorText.find(name), std::string::npos) << name << ": " << run.errorText;
    EXPECT_EQ(readFile(dir / "victim"), "precious\n");
    EXPECT_FALSE(fs::exists(dir / "absent"));
    EXPECT_NE(readFile(dir / "plain.txt").find("HARDWARE CONFIGURATION"), std::string::npos);
    EXPECT_LT(fs::file_size(dir / "plain.txt"), 100000u);
}

// A disk that fills up in the middle of the run: the record is short, and the run says so.
TEST(BadInput, ARecordThatCannotBeWrittenToTheEnd) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    std::string script;
    for (int ms = 10; ms <= 4000; ms += 10) {
        char line[40];
        std::snprintf(line, sizeof line, "%d.%03d mouse-move 1 1\n", ms / 1000, ms % 1000);
        script += line;
    }
    writeFile(dir / "input.txt", script + "5 quit\n");
    // Files the game writes may grow to 4 KiB: the record reaches that part way through. The
    // limit's signal keeps its default, which ends a program at once: the game must turn it into
    // a write that fails, or the run ends unsaved and unreported.
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const RunResult run = runGame({{"--headless", "--input", "input.txt", "--record", "record.txt",
                                    "--settings", "vexaron.dat"},
                                   {},
                                   dir,
                                   false});
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errorText, "vexaron: record.txt: cannot write the input record: " +
                                 std::string(std::strerror(EFBIG)) + "\n");
    EXPECT_EQ(fs::file_size(dir / "record.txt"), 4096u);
}

// A settings file that can no longer be written (a full disk, a file size limit): the run says
// so once, however many saves meet it, ends with status 1 and leaves the file whole.
TEST(BadInput, SettingsThatCannotBeSavedAreOneLineAndStayWhole) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string record =
        settingsHeaderLine() + "    30" + "    " + std::string(6, '\0') + " 2m";
    writeFile(dir / "vexaron.dat", record);
    // S on the title screen, the menu's entry chosen, then a game started and ended.
    writeFile(dir / "input.txt",
              "1 tap s\n2 tap enter\n3 tap enter\n5 tap 1\n7 tap esc\n9 tap esc\n10 quit\n");
    // No file may grow past 0 bytes; what the run says goes through a pipe, which the limit
    // does not touch.
    const std::string command = "cd '" + dir.string() + "' && (ulimit -f 0; exec '" +
                                std::string(VEX_BINARY) +
                                "' --headless --input input.txt --settings vexaron.dat) 2>&1";
    std::FILE* said = ::popen(command.c_str(), "r");
    ASSERT_NE(said, nullptr);
    std::string text;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, said)) > 0;)
        text.append(buffer, n);
    const int status = ::pclose(said);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_EQ(text, "vexaron: could not write settings file vexaron.dat: " +
                        std::string(std::strerror(EFBIG)) + "\n");
    EXPECT_EQ(readFile(dir / "vexaron.dat"), record);
}

// A record into a pipe whose reader goes away (`--record /dev/stdout | head`): the run goes on
// to its end and saves, and says the record was cut short.
TEST(BadInput, ARecordIntoAPipeThatCloses) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    std::string script;
    for (int ms = 1; ms <= 10000; ++ms) {
        char line[40];
        std::snprintf(line, sizeof line, "%d.%03d mouse-move 1 0\n", ms / 1000, ms % 1000);
        script += line;
    }
    writeFile(dir / "input.txt", script + "11 quit\n");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFD, 0), 0);  // only the writing end reaches the game
    GameProcess game({{"--headless", "--input", "input.txt", "--record",
                       "/dev/fd/" + std::to_string(ends[1]), "--settings", "vexaron.dat"},
                      {},
                      dir,
                      false});
    ::close(ends[1]);
    // Far more than a pipe holds: the game is still writing when the reader goes.
    char first[16];
    EXPECT_GT(::read(ends[0], first, sizeof first), 0);
    ::close(ends[0]);
    const RunResult run = game.wait();
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errorLines(), 1) << run.errorText;
    EXPECT_NE(run.errorText.find("cannot write the input record"), std::string::npos)
        << run.errorText;
    // Saved at the end: a zero high score is written as 0, not left as the blanks of the start.
    EXPECT_EQ(readFile(dir / "vexaron.dat").substr(54, 6), "     0");
}

// An output nobody reads (`--dump /dev/stdout | sleep 20`, a FIFO whose reader holds it open
// and reads nothing): a signal still ends the write and the run, with the high score saved.
TEST(BadInput, AnOutputNobodyReadsYieldsToASignal) {
    for (const char* option : {"--dump", "--record"}) {
        SCOPED_TRACE(option);
        const ScratchDir scratch;
        const fs::path& dir = scratch.path();
        const fs::path fifo = dir / "out.fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        // The dump at the end, or a record of far more than a pipe holds, fills the pipe.
        std::string script;
        for (int ms = 1; ms <= 20000; ++ms) {
            const std::string time =
                std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
            script += time + (ms == 500 ? " tap enter\n" : " mouse-move 1 0\n");
        }
        writeFile(dir / "input.txt", script + "21 quit\n");
        // Past the menu and the title: the dump is of a graphics screen, twice what a pipe
        // holds.
        writeFile(dir / "vexaron.dat", withRecord("     0", " 2m"));
        GameProcess game({{"--headless", "--input", "input.txt", option, fifo.string(),
                           "--settings", "vexaron.dat"},
                          {},
                          dir,
                          false});
        // The signal must come while the game waits to write: the pipe holds all it can take
        // and has held that for a while. A pipe nearly full still takes a few more lines, and
        // a run stopped then ends with its record whole. Generous: under the sanitizers on a
        // loaded machine the game takes seconds to get there.
        const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
        ASSERT_GT(capacity, 0);
        int waiting = 0;
        int steady = 0;
        for (int tries = 0; tries < 6000 && steady < 30; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            int now = 0;
            ::ioctl(reader, FIONREAD, &now);
            steady = now == waiting && now > capacity - 512 ? steady + 1 : 0;
            waiting = now;
        }
        ASSERT_GE(steady, 30) << "the pipe never filled: " << waiting << " of " << capacity;
        game.signal(SIGTERM);
        // Ended long before this, or the write is still waiting for the reader.
        bool ended = false;
        for (int tries = 0; tries < 200 && !ended; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = game.ended();
        }
        EXPECT_TRUE(ended) << "still writing 10 s after the signal";
        const RunResult run = game.wait();
        ::close(reader);
        EXPECT_EQ(run.killedBy, 0);
        EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << run.errorText;
        EXPECT_EQ(run.errorLines(), 1) << run.errorText;
        EXPECT_NE(run.errorText.find("stopped by a signal"), std::string::npos) << run.errorText;
        EXPECT_EQ(readFile(dir / "vexaron.dat").substr(54, 6), "     0");
    }
}

TEST(BadInput, NoFontFound) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    writeFile(dir / "broken.psf", "not a font at all");
    writeFile(dir / "default8x16.psf.gz", "\x1f\x8b garbage");
    std::string error;
    EXPECT_FALSE(platform::loadConsoleFontsFrom({dir.string()}, error).has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(BadInput, NoDisplay) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const RunResult run =
        runGame({{"--run-for", "1", "--settings", (dir / "vexaron.dat").string()},
                 {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
                 dir,
                 false});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errorLines(), 1) << run.errorText;
    EXPECT_EQ(run.errorText.rfind("vexaron: ", 0), 0u) << run.errorText;
}

}  // namespace
}  // namespace vex::test
