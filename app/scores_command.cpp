// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/scores_command.h"

#include <filesystem>
#include <iostream>

#include "hosts/common/files/config_paths.h"
#include "hosts/common/prefs/host_prefs.h"
#include "hosts/common/replays/submission_record.h"
#include "report/report.h"
#ifdef VEX_HAVE_SCORES_CLIENT
#include "scores/client.h"
#endif

namespace vex::app {

namespace {

// Carries out one request to the high-score server: it prints a board or sends a replay file. The
// command line is checked first, then the preferences supply whatever server and player name are
// needed, and only then is the score client called. A build without the client goes through the
// same checks up to the server and then returns kFailed.
constexpr int kBadUsage = 2;
constexpr int kFailed = 1;

}  // namespace

// A call without showScores is taken as a submit, so the caller must have set submitFile by then.
int runScoresCommand(const hosts::Options& options) {
    if (!options.submitFile.empty() && options.showScores) {
        reportProblem("--submit and --scores go one at a time");
        return kBadUsage;
    }
    std::string board = options.showScores ? options.commandLineText : "";
    if (options.showScores && board.empty()) board = kDefaultBoard;
    // A space means more than one word was given: "cga-low-2p vga-medium-1p" is refused. With
    // --submit the file has its own option, so any further text is too much.
    if (board.find(' ') != std::string::npos ||
        (!options.submitFile.empty() && !options.commandLineText.empty())) {
        reportProblem(options.showScores ? "--scores takes one board's name, e.g. cga-low-2p"
                                         : "--submit takes one replay file");
        return kBadUsage;
    }
    const std::string prefsPath = hosts::defaultHostPrefsPath();
    hosts::LoadedHostPrefs prefs;
    if (!prefsPath.empty()) prefs = hosts::loadHostPrefs(prefsPath);
    for (const std::string& warning : prefs.warnings) reportProblem(warning);
    // The command line wins over host.conf.
    const std::string server =
        options.scoresServer.empty() ? prefs.prefs.window.scoresServer : options.scoresServer;
    if (server.empty()) {
        reportProblem("no high-score server: put scores-server = URL in " +
                      (prefsPath.empty() ? std::string("host.conf") : prefsPath) +
                      " or give --scores-server URL");
        return kBadUsage;
    }
#ifdef VEX_HAVE_SCORES_CLIENT
    // Printing a board comes before the name check because it needs no player name.
    if (options.showScores)
        return scores::printBoard(server, board, 20, std::cout, std::cerr, "vexaron");
    const std::string& name = prefs.prefs.window.playerName;
    if (name.empty()) {
        reportProblem("no player name: put player-name = NAME in " +
                      (prefsPath.empty() ? std::string("host.conf") : prefsPath));
        return kBadUsage;
    }
    // A kept game's answer is noted beside it, as the window's Submit notes it.
    const auto shelf = hosts::replaysDirectory();
    std::error_code ignored;
    // Compares the directories themselves and not their spelling, so a link to the shelf counts. A
    // bare file name has an empty parent, which stands for the current directory. An error, such
    // as a directory that does not exist, gives false and the answer is not noted.
    const bool kept = shelf && std::filesystem::equivalent(
                                   std::filesystem::path(options.submitFile).parent_path().empty()
                                       ? std::filesystem::path(".")
                                       : std::filesystem::path(options.submitFile).parent_path(),
                                   *shelf, ignored);
    return scores::submitReplay(
        server, options.submitFile, name, std::cout, std::cerr, "vexaron",
        [&](const std::string& replay, const scores::Submitted& sent) {
            // Only a final answer is noted; after any other the record stays as it was.
            if (!kept || !(sent.accepted || sent.refusedForGood())) return;
            std::string error;
            if (!hosts::SubmissionRecord(*shelf).note(replay, server, sent.accepted, error))
                reportProblem(error);
        });
#else
    reportProblem("this build has no high-score client (it was built without cpp-httplib)");
    return kFailed;
#endif
}

}  // namespace vex::app
