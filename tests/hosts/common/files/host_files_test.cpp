// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the small files the host keeps and writing its outputs, with whatever the user's
// folders hold in their place: FIFOs, devices, folders, symbolic links, a full disk.
#include "hosts/common/files/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "support/scoped_environment.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

class HostFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
        fs::create_directory(dir_ / "folder");
        writeFile(dir_ / "victim", "precious\n");
        fs::create_symlink(dir_ / "victim", dir_ / "link");
        fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    }

    std::string at(const char* name) const { return (dir_ / name).string(); }

    test::ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();
};

TEST_F(HostFiles, ReadsOnlyASmallRegularFile) {
    writeFile(dir_ / "small", "abc");
    std::string text, problem;
    EXPECT_EQ(readRegularFile(at("small"), 3, text, problem), ReadOutcome::Read);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(readRegularFile(at("small"), 2, text, problem), ReadOutcome::Refused);
    EXPECT_EQ(problem, "bigger than 2 bytes");
    EXPECT_EQ(readRegularFile(at("missing"), 100, text, problem), ReadOutcome::Missing);
    // A link to a regular file is read as that file.
    EXPECT_EQ(readRegularFile(at("link"), 100, text, problem), ReadOutcome::Read);
    EXPECT_EQ(text, "precious\n");
    for (const std::string& path : {at("fifo"), at("folder"), std::string("/dev/zero")}) {
        problem.clear();
        EXPECT_EQ(readRegularFile(path, 64 * 1024, text, problem), ReadOutcome::Refused) << path;
        EXPECT_FALSE(problem.empty()) << path;
        EXPECT_TRUE(text.empty()) << path;
    }
}

TEST_F(HostFiles, ReplaceLeavesOnlyTheNewFile) {
    writeFile(dir_ / "conf", "old");
    std::string problem;
    ASSERT_TRUE(replaceFile(at("conf"), "new", problem)) << problem;
    EXPECT_EQ(readFile(dir_ / "conf"), "new");
    // A link planted where the file will be, to a file outside the home, is not written
    // through; it stays as it is.
    test::ScopedEnvironment environment;
    environment.set("HOME", (dir_ / "folder").c_str());
    EXPECT_FALSE(replaceFile(at("link"), "mine", problem));
    EXPECT_NE(problem.find("symbolic link"), std::string::npos) << problem;
    EXPECT_EQ(readFile(dir_ / "victim"), "precious\n");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    // No temporary file is left beside them.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    EXPECT_EQ(names,
              (std::set<std::string>{"conf", "dangling", "fifo", "folder", "link", "victim"}));
    EXPECT_FALSE(replaceFile(at("folder/none/conf"), "x", problem));
    EXPECT_FALSE(problem.empty());
}

// What the player made of the file stays: its mode, a read-only file, a link to where they
// keep their dotfiles.
TEST_F(HostFiles, ReplaceKeepsWhatThePlayerMadeOfTheFile) {
    test::ScopedEnvironment environment;
    environment.set("HOME", dir_.c_str());
    fs::create_directories(dir_ / "dotfiles");
    writeFile(dir_ / "dotfiles" / "host.conf", "old");
    fs::create_symlink(dir_ / "dotfiles" / "host.conf", dir_ / "folder" / "host.conf");
    std::string problem;
    ASSERT_TRUE(replaceFile(at("folder/host.conf"), "new", problem)) << problem;
    EXPECT_TRUE(fs::is_symlink(dir_ / "folder" / "host.conf"));
    EXPECT_EQ(readFile(dir_ / "dotfiles" / "host.conf"), "new");

    writeFile(dir_ / "shared", "old");
    fs::permissions(dir_ / "shared", fs::perms(0640));
    ASSERT_TRUE(replaceFile(at("shared"), "new", problem)) << problem;
    EXPECT_EQ(fs::status(dir_ / "shared").permissions(), fs::perms(0640));
    EXPECT_EQ(readFile(dir_ / "shared"), "new");

    writeFile(dir_ / "kept", "old");
    fs::permissions(dir_ / "kept", fs::perms(0444));
    EXPECT_FALSE(replaceFile(at("kept"), "new", problem));
    EXPECT_NE(problem.find("read-only"), std::string::npos) << problem;
    EXPECT_EQ(readFile(dir_ / "kept"), "old");
    EXPECT_EQ(fs::status(dir_ / "kept").permissions(), fs::perms(0444));
}

// A script's outputs go only into regular files, never through a link at the end of the path.
TEST_F(HostFiles, AScriptWritesOnlyRegularFiles) {
    writeFile(dir_ / "old", "a much longer earlier text\n");
    std::string problem;
    ASSERT_TRUE(writeOutputFile(at("old"), "short\n", OutputNamedBy::Script, problem)) << problem;
    EXPECT_EQ(readFile(dir_ / "old"), "short\n");
    ASSERT_TRUE(writeOutputFile(at("fresh"), "x", OutputNamedBy::Script, problem)) << problem;
    EXPECT_EQ(readFile(dir_ / "fresh"), "x");
    for (const char* refused : {"link", "dangling", "fifo", "folder"}) {
        problem.clear();
        EXPECT_FALSE(writeOutputFile(at(refused), "x", OutputNamedBy::Script, problem)) << refused;
        EXPECT_FALSE(problem.empty()) << refused;
    }
    EXPECT_FALSE(writeOutputFile("/dev/null", "x", OutputNamedBy::Script, problem));
    EXPECT_EQ(readFile(dir_ / "victim"), "precious\n");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// The user's own command line may name a link or a device.
TEST_F(HostFiles, TheCommandLineMayNameAnyWritableFile) {
    std::string problem;
    ASSERT_TRUE(writeOutputFile(at("link"), "yours\n", OutputNamedBy::CommandLine, problem));
    EXPECT_EQ(readFile(dir_ / "victim"), "yours\n");
    EXPECT_TRUE(writeOutputFile("/dev/null", "x", OutputNamedBy::CommandLine, problem));
    EXPECT_FALSE(writeOutputFile(at("folder"), "x", OutputNamedBy::CommandLine, problem));
}

TEST_F(HostFiles, AFailedWriteIsToldAtTheClose) {
    OutputFile file;
    std::string problem;
    ASSERT_TRUE(file.open("/dev/full", OutputNamedBy::CommandLine, problem)) << problem;
    file.write("line 1\n");
    EXPECT_TRUE(file.failed());
    file.write("line 2\n");
    EXPECT_FALSE(file.close(problem));
    EXPECT_EQ(problem, std::strerror(ENOSPC));
    EXPECT_FALSE(writeOutputFile("/dev/full", "x", OutputNamedBy::CommandLine, problem));
}

}  // namespace
}  // namespace vex::hosts
