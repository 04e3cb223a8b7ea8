// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/game_submitter.h"

#include "report/report.h"
#include "scores/client.h"

namespace vex::app {

void GameSubmitter::offer(hosts::OptionsMenu& menu, const std::string& replay) {
    menu.offerSubmit([this, &menu, replay] {
        finish();
        sending_ = std::thread([this, &menu, replay] {
            const scores::Submitted sent = scores::submitReplayText(server_, replay, name_);
            if (sent.reached) {
                // The menu is narrow: the place without the entry's id, a refusal cut short.
                constexpr std::size_t kMenuWidth = 44;
                menu.post(
                    printableText(sent.line.substr(0, sent.line.find(" (entry ")), kMenuWidth));
                return;
            }
            reportProblem(sent.line + "; the game is kept in " + keptIn_);
            menu.post("Server out of reach; game kept");
        });
    });
}

void GameSubmitter::finish() {
    if (sending_.joinable()) sending_.join();
}

}  // namespace vex::app
