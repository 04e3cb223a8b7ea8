// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/replays/replay_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/replays/replay_pack.h"

namespace vex::hosts {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(VEX_SOURCE_DIR) / "tests/replays"))
        if (entry.path().extension() == ".vexreplay") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Every replay of the corpus comes back byte for byte, from the fragment alone and from a whole
// address; and the packing pays: the link is shorter than the text merely deflated.
TEST(ReplayLink, CorpusComesBackWhole) {
    const auto files = corpus();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = readText(file);
        const std::string data = replayLinkData(text);
        std::string error;
        for (const std::string& link : {data, std::string(kLinkFragmentStart) + data,
                                        "http://127.0.0.1:8000/index.html?headless" +
                                            std::string(kLinkFragmentStart) + data + "\n"}) {
            const auto back = replayFromLink(link, error);
            ASSERT_TRUE(back) << error;
            EXPECT_EQ(*back, text);
        }
        const std::size_t plain = toBase64Url(deflateRaw(bytesOf(text))).size();
        EXPECT_LT(data.size() * 4, plain * 3) << "packed " << data.size() << ", deflated " << plain;
    }
}

// Texts that are not the replay format's own writing: each line that would not come back the
// same is kept as it is.
TEST(ReplayLink, OddTextsComeBackWhole) {
    const std::string replay = readText(fs::path(VEX_SOURCE_DIR) /
                                        "tests/replays/lost-to-the-last-base-ega-medium.vexreplay");
    const std::size_t outcome = replay.find("# outcome\n");
    const std::size_t clock = replay.find("clock ");
    ASSERT_NE(outcome, std::string::npos);
    ASSERT_NE(clock, std::string::npos);
    const std::string edited = [&] {
        std::string text = replay;
        const std::size_t score = text.find("# score 1 ");
        text.insert(score + 10, "0");  // "050": read as 50, written as "50"
        return text;
    }();
    // A footer the text's reader takes but whose times lie days on: carried as text.
    const auto withLateTimes = [&](const char* from, const char* to) {
        std::string text = replay;
        const std::size_t at = text.find(from, outcome);
        return text.replace(at, std::string_view(from).size(), to);
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"a plain script", "clock 07:00:00\n1.5 tap 1\n# a note\n\n3 press left\n4 quit\n"},
        {"no last line end", "1 press x\n2 release x"},
        {"times that go back", "5 press x\n2 release x\n2.000 tap 1\n-1 quit\n"},
        {"times past any game", "1 press x\n99999999 release x\n"},
        {"Windows line ends", "1 press x\r\n2 release x\r\n"},
        {"a header with a blank line", replay.substr(0, clock) + "\n" + replay.substr(clock)},
        {"an edited footer", edited},
        {"a checkpoint days on", withLateTimes("# players", "# check 390400 0 0 999\n# players")},
        {"an end days on", withLateTimes("# game-time ", "# game-time 999")},
        {"no footer", replay.substr(0, outcome)},
        {"an unknown header line", "# vexaron replay 1\n# colour blue\n" + replay.substr(19)},
        {"bytes that are no text", std::string("\0\xff\x80 \n\xfe", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto back = unpackReplay(packReplay(c.text), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, c.text);
        const auto linked = replayFromLink(replayLinkData(c.text), error);
        ASSERT_TRUE(linked) << error;
        EXPECT_EQ(*linked, c.text);
    }
}

// The layout the link bench reports marks each part where it is: one low byte for each timed
// event, the lines kept as text after the sub-millisecond parts, and the footer last.
TEST(ReplayLink, ThePackedLayoutMarksEachPart) {
    const std::string replay = readText(fs::path(VEX_SOURCE_DIR) /
                                        "tests/replays/lost-to-the-last-base-ega-medium.vexreplay");
    const auto timedEvents = [&] {
        std::size_t count = 0;
        for (std::size_t at = replay.find("\nclock ") + 1; (at = replay.find('\n', at) + 1) != 0;)
            count += at < replay.size() && replay[at] >= '0' && replay[at] <= '9';
        return count;
    }();
    const struct {
        const char* what;
        std::string text;
        std::size_t timed;
        bool rawLines;
        std::size_t footerAtLeast;  // the footer's bytes
    } cases[] = {
        {"a script with a line that is no event",
         "0.5 tap enter\n1.25 tap 1\nnot an event\n300 quit\n", 3, true, 1},
        {"a replay of the corpus", replay, timedEvents, false, 64},  // the digests
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PackedLayout layout;
        const std::vector<std::uint8_t> packed = packReplay(c.text, &layout);
        EXPECT_EQ(packed, packReplay(c.text));
        EXPECT_GE(layout.header, 3u);
        EXPECT_LE(layout.header, layout.kinds);
        EXPECT_GE(layout.millisHigh - layout.kinds, c.timed);
        EXPECT_EQ(layout.millisLow - layout.millisHigh, c.timed);
        EXPECT_GE(layout.subMillis - layout.millisLow, 2 * c.timed);
        EXPECT_EQ(layout.rawLines > layout.subMillis, c.rawLines);
        EXPECT_GE(layout.footer - layout.rawLines, c.footerAtLeast);
        EXPECT_EQ(layout.footer, packed.size());
    }
}

std::vector<std::uint8_t> withVarint(std::vector<std::uint8_t> bytes, std::uint64_t value) {
    while (value >= 0x80) {
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// A link that holds no replay is one line naming what is wrong, never a crash, a hang or a
// buffer as large as the link claims.
TEST(ReplayLink, HostileLinksAreOneLineEach) {
    const std::string replay =
        readText(fs::path(VEX_SOURCE_DIR) / "tests/replays/one-player-vga-medium.vexreplay");
    const std::string data = replayLinkData(replay);
    const std::vector<std::uint8_t> packed = packReplay(replay);
    auto link = [](const std::vector<std::uint8_t>& bytes) {
        return toBase64Url(deflateRaw(bytes));
    };
    const std::vector<std::uint8_t> header = {kReplayPackVersion, 0};
    const struct {
        const char* what;
        std::string link;
        const char* says;
    } cases[] = {
        {"empty", "", "empty"},
        {"another fragment", "http://127.0.0.1/#level=3", "holds no replay"},
        {"not base64", data.substr(0, 40) + "*" + data.substr(41), "character"},
        {"a space inside", data.substr(0, 40) + " " + data.substr(40), "character"},
        {"cut to 4n+1", data.substr(0, 41), "cut short"},
        {"cut in half", data.substr(0, data.size() / 2 / 4 * 4), "ends too soon"},
        {"not deflate", "____________", "not valid"},
        {"a packing of another version", link({7, 0}), "version 7"},
        {"bad flags", link({kReplayPackVersion, 0xF0}), "flags"},
        {"a header of a terabyte", link(withVarint(header, std::uint64_t{1} << 40)), "damaged"},
        {"a number of eleven bytes", link([&] {
             auto bytes = header;
             bytes.insert(bytes.end(), 10, 0xFF);
             bytes.push_back(1);
             return bytes;
         }()),
         "damaged"},
        {"a billion events", link(withVarint(withVarint(withVarint(header, 0), 0), 1'000'000'000)),
         "damaged"},
        {"bytes after the end", link([&] {
             auto longer = packed;
             longer.push_back(0);
             return longer;
         }()),
         "after its end"},
        {"the last byte gone", link({packed.begin(), packed.end() - 1}), "damaged"},
        {"a zip bomb", link(std::vector<std::uint8_t>(kLargestPackedText + 100, 0)),
         "more than any replay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto text = replayFromLink(c.link, error);
        EXPECT_FALSE(text);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// One event repeated until the text would pass the largest replay: the unpacking stops there
// instead of building it.
TEST(ReplayLink, ALinkThatGrowsPastAnyReplayStops) {
    std::vector<std::uint8_t> bytes = {kReplayPackVersion, 0, 0};  // no header
    bytes = withVarint(bytes, 1);                                  // one kind of event
    bytes = withVarint(bytes, 4000);
    bytes.insert(bytes.end(), 4000, 'x');
    const std::size_t lines = 8000;  // 8000 lines of 4000 characters: 32 MB
    bytes = withVarint(bytes, lines);
    bytes.insert(bytes.end(), lines, 1);      // each of that kind
    bytes.insert(bytes.end(), 4 * lines, 0);  // at time 0: two streams of steps, two of places
    std::string error;
    EXPECT_FALSE(replayFromLink(toBase64Url(deflateRaw(bytes)), error));
    EXPECT_NE(error.find("longer than any replay"), std::string::npos) << error;
}

// A link made by the first packing, whose millisecond steps were one stream: what it held.
TEST(ReplayLink, ALinkOfTheFirstPackingStillReads) {
    const std::string oldLink =
        "Y-RmNtEzYGLMZWA0ELAwN7NMSkpMTk6xTDI2TjE_cJGJnb2gKLW4WKGCsyg1JzWxOFWhAipiCBcx5ISIpBYnc8PE"
        "gGyWwtLMEnZGJmYWVjb2F-xmTeJG66ZKGMnKrWFiERMSamFjYPjC_IX5BysIajScWL9AlYEhCkrPYYQy_jFDGTMY"
        "0aUuwaQYRmkIzcjAcGPH5y2XuM-1PhX5r97ltPQ8y1vb-f1njN0sT4dvE3bWn2bY4NmgyHSdp93ZPrHAjmPu1mez"
        "LU2FNH1sr6c0bTgYsfbRqtsmbiwA";
    const std::string text = readText(fs::path(VEX_SOURCE_DIR) /
                                      "tests/replays/lost-to-the-last-base-ega-medium.vexreplay");
    std::string error;
    const auto back = replayFromLink(oldLink, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, text);
}

// A flipped bit anywhere gives back a replay or one line, never a fault; most are refused.
TEST(ReplayLink, FlippedBitsAreRefusedOrHarmless) {
    const std::string replay =
        readText(fs::path(VEX_SOURCE_DIR) / "tests/replays/two-players-vga-medium.vexreplay");
    const std::vector<std::uint8_t> packed = packReplay(replay);
    int refused = 0;
    for (std::size_t at = 0; at < packed.size(); ++at) {
        auto flipped = packed;
        flipped[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
        std::string error;
        const auto text = unpackReplay(flipped, error);
        if (!text) {
            ++refused;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        } else {
            EXPECT_NE(*text, replay) << "byte " << at << " changed nothing";
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(ReplayLink, Base64UrlRoundTripsEveryLength) {
    std::vector<std::uint8_t> bytes;
    for (int n = 0; n < 70; ++n) {
        std::string error;
        const std::string text = toBase64Url(bytes);
        EXPECT_EQ(text.size(), (bytes.size() * 4 + 2) / 3);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << text;
        const auto back = fromBase64Url(text, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, bytes);
        bytes.push_back(static_cast<std::uint8_t>(n * 37 + 250));
    }
}

}  // namespace
}  // namespace vex::hosts
