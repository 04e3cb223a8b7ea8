// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/replay_check.h"

#include <cstdio>
#include <new>
#include <string>

#include "hosts/common/files/decimal_time.h"
#include "hosts/common/input/input_script.h"
#include "hosts/common/prefs/version.h"
#include "hosts/common/replays/replay_compare.h"
#include "hosts/common/replays/replay_format.h"
#include "hosts/common/replays/replay_link.h"
#include "hosts/common/session/session.h"
#include "hosts/headless/headless_host.h"
#include "platform/font.h"
#include "report/report.h"

namespace vex::app {

namespace {

// Plays a replay again without a window and compares the outcome with the one in its footer.
// verifyReplay wraps verifyReplayWhole to turn a failed allocation into an answer of its own. The
// checks come before the costly part: text, header, footer, program, length, script and font, and
// only then the session runs. refuse answers for a file that can't be played, while a difference
// in font or outcome gets JSON with a first_difference. The JSON goes to stdout and the
// explanation through reportProblem, and the exit status tells the kinds of failure apart.
constexpr int kBadUsage = 2;
constexpr int kFatal = 1;
// Hours of play with a key a second fit in a few megabytes.
constexpr std::size_t kLargestReplay = std::size_t{16} << 20;
// The recorded run ended at its footer's time; a replay that would run on is cut here.
constexpr platform::GameTime kGrace = platform::kNanosPerSecond;

// s.number is text put in without quotes, so it must already read as a JSON number.
std::string setupJson(const hosts::ReplaySetup& s) {
    return "{\"adapter\":" + hosts::jsonString(hosts::adapterName(s.settings.adapterChoice)) +
           ",\"speed\":" + hosts::jsonString(hosts::speedName(s.settings.speedLetter)) +
           ",\"high_score\":" + std::to_string(s.settings.highScore) + ",\"number\":" + s.number +
           ",\"mouse\":" + (s.mouse ? "true" : "false") +
           ",\"clock\":" + hosts::jsonString(hosts::formatClock(s.clock)) + "}";
}

// Gives members without the braces around them, so the caller can go on adding to the same object.
std::string outcomeJson(const hosts::ReplayOutcome& o) {
    return "\"players\":" + std::to_string(o.players) + ",\"scores\":[" + std::to_string(o.score1) +
           "," + std::to_string(o.score2) +
           "],\"game_time\":" + hosts::jsonString(hosts::formatSeconds9(o.gameTime)) +
           ",\"dump_sha256\":" + hosts::jsonString(o.dumpSha256) +
           ",\"tones_sha256\":" + hosts::jsonString(o.tonesSha256);
}

std::string headJson(const hosts::ReplayHeader& header) {
    return "\"format\":" + std::to_string(header.format) +
           ",\"program\":" + hosts::jsonString(header.program) +
           ",\"setup\":" + setupJson(header.setup);
}

// The one line on stderr and the JSON answer for a file that is no replay to play.
int refuse(const std::string& path, const std::string& why, int status = kNotAReplay,
           const std::string& known = "") {
    reportProblem(hosts::shownArgument(path) + ": " + why);
    // known is either empty or members that end in a comma, because "error" follows it directly in
    // the format.
    std::printf("{\"verified\":false,%s\"error\":%s}\n", known.c_str(),
                hosts::jsonString(why).c_str());
    return status;
}

}  // namespace

namespace {

int verifyReplayWhole(const hosts::Options& options) {
    const std::string& path = options.verifyFile;
    if (!options.inputFile.empty() || !options.recordFile.empty() ||
        !options.screenshotFile.empty() || !options.dumpFile.empty() ||
        !options.toneLogFile.empty() || options.runFor) {
        reportProblem(
            "--verify plays the replay alone: no --input, --record, --run-for or outputs");
        return kBadUsage;
    }
    std::string error;
    const auto text =
        hosts::replayOrLinked(path, hosts::readScriptText(path, error, kLargestReplay), error);
    if (!text) {
        // refuse puts the path in front itself, so only the part after the last ": " is kept: "a:
        // b: c" gives "c".
        const std::size_t colon = error.rfind(": ");
        return refuse(path, "not a replay: " +
                                (colon == std::string::npos ? error : error.substr(colon + 2)));
    }
    const auto replay = hosts::readReplayText(*text, error);
    // No replay with an empty error means the text has no replay header; a filled error says what
    // is wrong with it.
    if (!replay)
        return refuse(path,
                      error.empty() ? "not a replay (no replay header)" : "not a replay: " + error);
    // From here on the header is known, so later refusals carry it in their JSON. The comma at the
    // end is what refuse expects.
    const std::string known = headJson(replay->header) + ",";
    if (!replay->outcome)
        return refuse(path, "not a whole replay: its outcome is missing (cut short?)", kNotAReplay,
                      known);
    if (!hosts::playsLike(replay->header.program))
        return refuse(path,
                      "made by vexaron " + replay->header.program + ", whose game vexaron " +
                          hosts::kVersion + " does not play the same",
                      kNotAReplay, known);
    const hosts::ReplayOutcome& expected = *replay->outcome;
    // Checked before playing, because this claimed time sets how long the run below may last.
    if (expected.gameTime > hosts::kLongestReplay)
        return refuse(path, "not a replay to play: it claims more than 12 hours of game time",
                      kNotAReplay, known);
    auto script = hosts::parseInputScript(*text, path, error);
    if (!script)
        return refuse(path, "not a replay: " + error.substr(error.find(": ") + 2), kNotAReplay,
                      known);
    // The whole script is read through first, so a screenshot or dump line is refused before
    // anything is played.
    auto read = script->reader();
    for (hosts::ScriptEvent event; read.next(event);)
        if (event.kind == hosts::ScriptEvent::Kind::Screenshot ||
            event.kind == hosts::ScriptEvent::Kind::Dump)
            return refuse(path, "not a replay: it writes files (a screenshot or dump line)",
                          kNotAReplay, known);

    auto fonts = platform::loadConsoleFonts(options.fontDir, error);
    if (!fonts) return refuse(path, error, kFatal, known);
    hosts::Session session(*fonts);
    const hosts::RunSetup setup = hosts::replayRunSetup(replay->header.setup);
    const std::string font = session.replaySetup(setup).font;
    // A header that names no font skips this check. A mismatch counts as a difference at time
    // zero, found without playing.
    if (!replay->header.setup.font.empty() && font != replay->header.setup.font) {
        std::printf(
            "{\"verified\":false,%s\"first_difference\":{\"field\":\"font\",\"expected\":%s,"
            "\"got\":%s,\"game_time\":\"0.000000000\"}}\n",
            known.c_str(), hosts::jsonString(replay->header.setup.font).c_str(),
            hosts::jsonString(font).c_str());
        reportProblem(path + ": made with another 8x8 font than the one found here");
        return kReplayDiffers;
    }
    session.feed().setScript(std::move(*script));
    // A footer at 90 s lets the run go on to 91 s, so a run that goes past its recorded end still
    // stops and has its outcome compared.
    session.feed().setRunFor(expected.gameTime + kGrace);
    hosts::HeadlessHost host(session.feed());
    const hosts::RunEnd end = session.run(host, setup);
    // Only a fault is refused here; a run that ended otherwise with a non-zero status is still
    // compared. front() needs at least one problem in the list.
    if (end.how == hosts::RunEnd::How::Fault)
        return refuse(path, "the replay could not be played: " + end.problems.front(), kFatal,
                      known);

    const hosts::ReplayOutcome& got = session.outcome();
    const auto difference = hosts::firstDifference(expected, got);
    // The object stays open here: first_difference may follow, and the last printf closes it.
    std::string json =
        "{\"verified\":" + std::string(difference ? "false" : "true") + "," + known +
        "\"played\":{\"adapter\":" +
        hosts::jsonString(hosts::adapterName(session.played().adapterChoice)) +
        ",\"speed\":" + hosts::jsonString(hosts::speedName(session.played().speedLetter)) + "}," +
        outcomeJson(got);
    if (difference) {
        json += ",\"first_difference\":{\"field\":" + hosts::jsonString(difference->field) +
                ",\"expected\":" + hosts::jsonString(difference->expected) +
                ",\"got\":" + hosts::jsonString(difference->got) +
                ",\"game_time\":" + hosts::jsonString(hosts::formatSeconds9(difference->at)) + "}";
        reportProblem(path + ": does not verify: " + difference->field + " is " + difference->got +
                      ", the replay says " + difference->expected);
    }
    std::printf("%s}\n", json.c_str());
    // A difference outranks the run's own status. When the outcomes agree, a non-zero status is
    // still passed on, although the JSON says verified.
    if (end.status != 0 && !difference) return hosts::finalStatus(end.status);
    return difference ? kReplayDiffers : hosts::finalStatus(0);
}

}  // namespace

int verifyReplay(const hosts::Options& options) {
    // A verifying run is given little memory (the scores server limits it): a replay that asks
    // for more is refused, as one that asks for too much time is.
    try {
        return verifyReplayWhole(options);
    } catch (const std::bad_alloc&) {
        // Unwinding has already freed what verifyReplayWhole held, the header's JSON included, so
        // this answer carries no set-up.
        reportProblem(options.verifyFile + ": the replay's run ran out of memory");
        std::printf("{\"verified\":false,\"error\":\"out of memory\"}\n");
        return kOutOfMemory;
    }
}

}  // namespace vex::app
