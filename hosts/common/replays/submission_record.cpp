// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/submission_record.h"

#include <algorithm>
#include <sstream>

#include "hosts/common/files/host_files.h"
#include "hosts/common/replays/replay_shelf.h"
#include "hosts/common/replays/sha256.h"

namespace vex::hosts {

namespace {

// Matches the kept replays against a text file of server answers, by a short hash of each replay's
// bytes. The replays are read and hashed anew on each call, so a file's name plays no part in the
// match. Both unsent and note take the mutex and then call read, which must not take it itself: a
// std::mutex cannot be locked twice by one thread. note rebuilds the whole text from the lines
// still wanted and replaces the file with it.
constexpr std::size_t kLargestRecord = std::size_t{1} << 20;
constexpr std::size_t kLargestReplay = std::size_t{16} << 20;
constexpr std::size_t kIdDigits = 16;

}  // namespace

std::string SubmissionRecord::idOf(std::string_view replay) {
    return sha256Hex(replay).substr(0, kIdDigits);
}

std::vector<SubmissionRecord::Line> SubmissionRecord::read() const {
    std::string text, problem;
    std::vector<Line> lines;
    // Any outcome but Read gives no lines, so unsent then lists every kept game it can read.
    if (readRegularFile(directory_ + "/" + std::string(kFileName), kLargestRecord, text, problem) !=
        ReadOutcome::Read)
        return lines;
    std::istringstream in(text);
    // A damaged line is no answer: that game is sent again, and the server knows it already.
    for (Line line; in >> line.id >> line.server >> line.answer;)
        if (line.answer == "accepted" || line.answer == "refused") lines.push_back(line);
    return lines;
}

std::vector<std::string> SubmissionRecord::unsent(const std::string& server) const {
    std::lock_guard hold(lock_);
    const std::vector<Line> answered = read();
    std::vector<std::string> paths;
    const ReplayShelf shelf(directory_);
    for (const std::string& name : shelf.keptNames()) {
        const std::string path = directory_ + "/" + name;
        std::string replay, problem;
        // A replay that cannot be read is left out of this list; the others are still offered.
        if (readRegularFile(path, kLargestReplay, replay, problem) != ReadOutcome::Read) continue;
        const std::string id = idOf(replay);
        // Id and server must both match: an answer from one server leaves the game unsent for
        // another. A refusal counts as an answer too.
        if (std::none_of(answered.begin(), answered.end(),
                         [&](const Line& line) { return line.id == id && line.server == server; }))
            paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> SubmissionRecord::keptIds() const {
    std::vector<std::string> ids;
    for (const std::string& name : ReplayShelf(directory_).keptNames()) {
        std::string replay, problem;
        if (readRegularFile(directory_ + "/" + name, kLargestReplay, replay, problem) ==
            ReadOutcome::Read)
            ids.push_back(idOf(replay));
    }
    return ids;
}

bool SubmissionRecord::note(std::string_view replay, const std::string& server, bool accepted,
                            std::string& error) {
    std::lock_guard hold(lock_);
    const std::string id = idOf(replay);
    const std::vector<std::string> kept = keptIds();
    std::string text;
    for (const Line& line : read()) {
        const bool stillKept = std::find(kept.begin(), kept.end(), line.id) != kept.end();
        // The earlier answer for this same game and server is dropped, so the new one takes its
        // place; answers from other servers stay.
        if (stillKept && !(line.id == id && line.server == server))
            text += line.id + " " + line.server + " " + line.answer + "\n";
    }
    // Added without asking whether the replay is among the kept games; if it is not, the next note
    // for another game drops the line.
    text += id + " " + server + " " + (accepted ? "accepted" : "refused") + "\n";
    const std::string path = directory_ + "/" + std::string(kFileName);
    std::string problem;
    if (replaceFile(path, text, problem)) return true;
    error = "cannot note what the server answered in " + path + ": " + problem;
    return false;
}

}  // namespace vex::hosts
