// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/game_submitter.h"

#include "hosts/common/files/host_files.h"
#include "report/report.h"
#include "scores/client.h"

namespace vex::app {

namespace {

// The menu is narrow: a place without the entry's id, a refusal cut short.
constexpr std::size_t kMenuWidth = 44;
constexpr std::size_t kLargestReplay = std::size_t{16} << 20;

}  // namespace

GameSubmitter::GameSubmitter(std::string server, std::string name, std::string keptIn)
    : server_(std::move(server)),
      name_(std::move(name)),
      keptIn_(std::move(keptIn)),
      record_(keptIn_) {
    // Set before the thread starts, so a sendUnsent during the search posts its notice and leaves
    // unsent_ alone.
    sendingUnsent_ = true;
    sendingUnsentThread_ = std::thread([this] {
        unsent_ = record_.unsent(server_);
        const int found = static_cast<int>(unsent_.size());
        // The flag drops before the count is published: whoever sees games to send is not turned
        // away because of this search.
        sendingUnsent_ = false;
        unsentLeft_ = found;
    });
}

bool GameSubmitter::send(const std::string& replay, std::string& line) {
    const scores::Submitted sent = scores::submitReplayText(server_, replay, name_);
    line = sent.line;
    if (!sent.reached) return false;
    std::string error;
    // A refusal that is not for good leaves no note. A note that can't be written is reported, but
    // the result stays true, since the server did answer.
    if ((sent.accepted || sent.refusedForGood()) &&
        !record_.note(replay, server_, sent.accepted, error))
        reportProblem(error);
    return true;
}

void GameSubmitter::offer(hosts::OptionsMenu& menu, const std::string& replay) {
    menu.offerSubmit([this, &menu, replay] {
        // Assigning over a joinable std::thread ends the program, so an earlier sending is waited
        // for here, on the caller's thread.
        if (sending_.joinable()) sending_.join();
        sending_ = std::thread([this, &menu, replay] {
            std::string line;
            if (send(replay, line)) {
                // Without " (entry " find gives npos and substr keeps the whole line; "place 3
                // (entry 12)" becomes "place 3".
                menu.post(printableText(line.substr(0, line.find(" (entry ")), kMenuWidth));
                return;
            }
            reportProblem(line + "; the game is kept in " + keptIn_);
            menu.post("Server out of reach; game kept");
        });
    });
}

void GameSubmitter::offerUnsent(hosts::OptionsMenu& menu) {
    menu.offerUnsent([this] { return unsentLeft_.load(); }, [this, &menu] { sendUnsent(menu); });
}

void GameSubmitter::sendUnsent(hosts::OptionsMenu& menu) {
    if (sendingUnsent_) {
        menu.post("Already sending them");
        return;
    }
    // With the flag down the last thread has finished with unsent_; joining it passes the list on
    // to the next one.
    if (sendingUnsentThread_.joinable()) sendingUnsentThread_.join();
    sendingUnsent_ = true;
    sendingUnsentThread_ = std::thread([this, &menu] {
        int listed = 0, refused = 0;
        while (!unsent_.empty()) {
            std::string replay, problem, line;
            // A game the shelf let go meanwhile is no longer there to send.
            if (hosts::readRegularFile(unsent_.front(), kLargestReplay, replay, problem) ==
                hosts::ReadOutcome::Read) {
                // The game that failed is still at the front, so a later sendUnsent starts with it
                // again.
                if (!send(replay, line)) {
                    reportProblem(line + "; " + std::to_string(unsent_.size()) +
                                  " games stay unsent in " + keptIn_);
                    menu.post("Server out of reach; games kept");
                    sendingUnsent_ = false;
                    return;
                }
                (line.rfind("refused", 0) == 0 ? refused : listed) += 1;
            }
            // Dropped once answered or unreadable; an unreadable one counts as neither listed nor
            // refused. Three games with one gone and one refused end as "1 listed, 1 refused".
            unsent_.erase(unsent_.begin());
            unsentLeft_ = static_cast<int>(unsent_.size());
            menu.post("Sent " + std::to_string(listed + refused) + ", " +
                      std::to_string(unsent_.size()) + " to go");
        }
        menu.post(std::to_string(listed) + " listed, " + std::to_string(refused) + " refused");
        sendingUnsent_ = false;
    });
}

void GameSubmitter::finish() {
    // joinable is false after a join, so the destructor may call this again after an explicit
    // finish.
    if (sending_.joinable()) sending_.join();
    if (sendingUnsentThread_.joinable()) sendingUnsentThread_.join();
}

}  // namespace vex::app
