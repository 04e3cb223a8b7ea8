// SPDX-License-Identifier: GPL-3.0-or-later
// The note of which kept games a high-score server has answered: a game stays to be sent until
// that server took it or refused it for good, whatever the other servers said.
#include "hosts/common/replays/submission_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

constexpr const char* kHome = "http://127.0.0.1:8081";
constexpr const char* kOther = "http://scores.example:8081";

class SubmissionRecordTest : public ::testing::Test {
  protected:
    fs::path shelf() const { return scratch_.path() / "replays"; }
    fs::path kept(const std::string& name, const std::string& replay) {
        fs::create_directories(shelf());
        writeFile(shelf() / name, replay);
        return shelf() / name;
    }
    test::ScratchDir scratch_;
};

TEST_F(SubmissionRecordTest, AGameStaysUnsentUntilThatServerTookItOrRefusedIt) {
    const fs::path first = kept("2026-12-24-100000-score-10.vexreplay", "game one\n");
    const fs::path second = kept("2026-12-24-110000-score-20.vexreplay", "game two\n");
    const fs::path third = kept("2026-12-25-090000-score-30-high.vexreplay", "game three\n");
    writeFile(shelf() / "notes.txt", "not a game\n");
    SubmissionRecord record(shelf().string());
    EXPECT_EQ(record.unsent(kHome),
              (std::vector<std::string>{first.string(), second.string(), third.string()}));

    std::string error;
    ASSERT_TRUE(record.note("game one\n", kHome, true, error)) << error;
    ASSERT_TRUE(record.note("game three\n", kHome, false, error)) << error;
    EXPECT_EQ(record.unsent(kHome), std::vector<std::string>{second.string()});
    // Another server has answered none of them.
    EXPECT_EQ(record.unsent(kOther).size(), 3u);
    // What is noted is read again by the next run, keyed by the replay's id, not its name.
    fs::rename(first, shelf() / "renamed.vexreplay");
    EXPECT_EQ(SubmissionRecord(shelf().string()).unsent(kHome),
              std::vector<std::string>{second.string()});
    EXPECT_EQ(readFile(shelf() / "submissions.txt"),
              SubmissionRecord::idOf("game one\n") + " " + kHome + " accepted\n" +
                  SubmissionRecord::idOf("game three\n") + " " + kHome + " refused\n");
}

TEST_F(SubmissionRecordTest, TheNoteIsWrittenWholeAndForgetsGamesNoLongerKept) {
    const fs::path first = kept("2026-12-24-100000-score-10.vexreplay", "game one\n");
    kept("2026-12-24-110000-score-20.vexreplay", "game two\n");
    SubmissionRecord record(shelf().string());
    std::string error;
    ASSERT_TRUE(record.note("game one\n", kHome, true, error)) << error;
    // The shelf lets the oldest game go; the next note drops its line.
    fs::remove(first);
    ASSERT_TRUE(record.note("game two\n", kHome, true, error)) << error;
    EXPECT_EQ(readFile(shelf() / "submissions.txt"),
              SubmissionRecord::idOf("game two\n") + " " + kHome + " accepted\n");
    // Noted again, a game has one line, with the latest answer.
    ASSERT_TRUE(record.note("game two\n", kHome, false, error)) << error;
    EXPECT_EQ(readFile(shelf() / "submissions.txt"),
              SubmissionRecord::idOf("game two\n") + " " + kHome + " refused\n");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(shelf())) ++files;
    EXPECT_EQ(files, 2) << "a file was left beside the note";
}

TEST_F(SubmissionRecordTest, ADamagedNoteOnlyMeansGamesAreSentAgain) {
    const fs::path game = kept("2026-12-24-100000-score-10.vexreplay", "game one\n");
    writeFile(shelf() / "submissions.txt",
              SubmissionRecord::idOf("game one\n") + " " + kHome + " maybe\n\x01\x02 garbage\n");
    SubmissionRecord record(shelf().string());
    EXPECT_EQ(record.unsent(kHome), std::vector<std::string>{game.string()});
    std::string error;
    ASSERT_TRUE(record.note("game one\n", kHome, true, error)) << error;
    EXPECT_TRUE(record.unsent(kHome).empty());
}

TEST_F(SubmissionRecordTest, ANoteThatCannotBeWrittenIsOneLineAndTheGameStaysUnsent) {
    kept("2026-12-24-100000-score-10.vexreplay", "game one\n");
    // Something that is no file of ours has the note's name.
    fs::create_directories(shelf() / "submissions.txt" / "inside");
    SubmissionRecord record(shelf().string());
    std::string error;
    EXPECT_FALSE(record.note("game one\n", kHome, true, error));
    EXPECT_NE(error.find("submissions.txt"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(record.unsent(kHome).size(), 1u);
    EXPECT_TRUE(fs::exists(shelf() / "submissions.txt" / "inside"));
}

}  // namespace
}  // namespace vex::hosts
