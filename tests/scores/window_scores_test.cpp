// SPDX-License-Identifier: GPL-3.0-or-later
// The high-score table in the window's F1 menu under a virtual X server, against the real
// server: it lists exactly the board the server holds, Watch plays the chosen entry in a
// window of its own to its end, and the game goes on as it was; a server out of reach is one
// line and holds nothing up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "hosts/common/picture/overlay_text.h"
#include "hosts/common/picture/png_writer.h"
#include "hosts/common/prefs/scores_page.h"
#include "platform/font.h"
#include "scores/scores_fixture.h"
#include "support/program_run.h"
#include "support/virtual_display.h"
#include "support/x_tools.h"

namespace vex::test {
namespace {

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

// Whether `box` (opaque) is drawn somewhere in `picture`, pixel for pixel.
bool drawnIn(const hosts::RgbImage& picture, const hosts::OverlayImage& box) {
    auto same = [&](int x, int y, int bx, int by) {
        const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
        const std::uint32_t colour = std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        return colour == (box.argb[static_cast<std::size_t>(by) * box.width + bx] & 0xFFFFFF);
    };
    for (int y = 0; y + box.height <= picture.height; ++y)
        for (int x = 0; x + box.width <= picture.width; ++x) {
            bool all = true;
            for (int by = 0; all && by < box.height; ++by)
                for (int bx = 0; all && bx < box.width; ++bx) all = same(x + bx, y + by, bx, by);
            if (all) return true;
        }
    return false;
}

// The page as it looks with `fetched` for board `board`, highlighted where the player went.
std::pair<std::vector<std::string>, int> pageShowing(const std::string& board,
                                                     const hosts::FetchedBoard& fetched,
                                                     int downs) {
    hosts::ScoresPage page([&](const std::string&) { return fetched; },
                           [](const hosts::ScoreRow&) { return std::string(); },
                           [&] { return board; });
    page.show();
    while (page.lines()[2].text == "Fetching...") pause(0.01);
    for (int i = 0; i < downs; ++i) page.press(hosts::MenuKey::Down);
    std::vector<std::string> lines;
    for (const auto& line : page.lines()) lines.push_back(line.text);
    return {lines, page.selectedLine()};
}

class WindowScoresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display_.name().empty()) GTEST_SKIP() << "no Xvfb (make test installs it)";
        for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/xwd"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << "no " << tool << " (make test installs it)";
        std::string error;
        fonts_ = platform::loadConsoleFonts("", error);
        if (!fonts_) GTEST_SKIP() << error;
        fs::create_directories(home_ / ".config" / "vexaron");
    }
    void type(std::vector<std::string> keys, double settle) {
        keys.insert(keys.begin(), {"xdotool", "key", "--delay", "150"});
        toolOutput(display_.name(), keys);
        pause(settle);
    }
    std::vector<std::string> windows() {
        std::vector<std::string> ids;
        std::string found = toolOutput(display_.name(), {"xdotool", "search", "--name", "VEXARON"});
        for (std::size_t at; (at = found.find('\n')) != std::string::npos; found.erase(0, at + 1))
            ids.push_back(found.substr(0, at));
        return ids;
    }
    void focus(const std::string& window) {
        toolOutput(display_.name(), {"xdotool", "windowfocus", "--sync", window});
    }
    // The window run with host.conf naming `server`, its F1 menu open at High scores.
    void openScores(const std::string& server) {
        writeFile(home_ / ".config" / "vexaron" / "host.conf", "scores-server = " + server + "\n");
        // VGA Medium with no high score yet.
        writeFile(home_ / "vexaron.dat",
                  "VEXARON settings: high score, adapter, speed. 4.0    \n     0           2m");
        game_.emplace(RunRequest{{"--no-mouse", "--scale", "2", "--settings", "vexaron.dat",
                                  "--run-for", "8", "--record", "played.txt"},
                                 {{"DISPLAY", display_.name()},
                                  {"SDL_VIDEODRIVER", "x11"},
                                  {"SDL_AUDIODRIVER", "dummy"},
                                  {"XDG_PICTURES_DIR", (home_ / "pictures").string()}},
                                 home_.path(),
                                 false});
        const std::string found =
            toolOutput(display_.name(), {"xdotool", "search", "--sync", "--name", "VEXARON"});
        window_ = found.substr(0, found.find('\n'));
        ASSERT_FALSE(window_.empty()) << "the window never showed";
        focus(window_);
        pause(1.0);
        // High scores is the entry after the eight preferences.
        type({"F1", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"}, 0);
    }
    // Whether the window comes to show the page as `expected` draws it, at any size.
    bool comesToShow(const std::pair<std::vector<std::string>, int>& expected,
                     const std::string& name) {
        std::vector<hosts::OverlayImage> boxes;
        for (int size = 1; size <= 3; ++size)
            boxes.push_back(hosts::renderOverlayLines(fonts_->graphics8x8, expected.first,
                                                      expected.second, size));
        std::optional<hosts::RgbImage> picture;
        for (int tries = 0; tries < 40; ++tries, pause(0.25)) {
            picture = xwdPicture(toolOutput(display_.name(), {"xwd", "-silent", "-id", window_}));
            if (!picture) continue;
            for (const auto& box : boxes)
                if (drawnIn(*picture, box)) return keep(*picture, name), true;
        }
        if (picture) keep(*picture, name);
        return false;
    }
    // Kept beside the test binary, to be looked at.
    static void keep(const hosts::RgbImage& picture, const std::string& name) {
        const fs::path kept = fs::path(VEX_BINARY).parent_path() / "test-pictures";
        fs::create_directories(kept);
        std::string error;
        hosts::writePng((kept / (name + ".png")).string(), picture, error);
    }

    VirtualDisplay display_;
    ScratchDir home_;
    std::optional<platform::FontPair> fonts_;
    std::optional<GameProcess> game_;
    std::string window_;
};

TEST_F(WindowScoresTest, TheMenuListsTheServersBoardAndWatchPlaysTheEntryChosenToItsEnd) {
    ScoresStore store(ScoresStore::Kind::Sqlite);
    ScoresServer server(store.serverArgs());
    auto client = server.client();
    const fs::path corpus = fs::path(VEX_SOURCE_DIR) / "tests" / "replays";
    // Three entries on the board being played, one on another.
    for (const auto& [file, name] : std::vector<std::pair<std::string, std::string>>{
             {"high-score-over-10-vga-medium", "Second"},
             {"one-player-vga-medium", "First"},
             {"one-player-vga-low", "Elsewhere"},
             {"lost-to-the-last-base-ega-medium", "Other board"}}) {
        const Reply sent = submit(*client, readFile(corpus / (file + ".vexreplay")), name);
        ASSERT_EQ(sent.status, 201) << file << ": " << sent.text;
    }
    const Reply third = submit(*client, recordReplay(), "Third");
    ASSERT_EQ(third.status, 201) << third.text;
    const Reply board = get(*client, "/api/boards/vga-medium-1p");
    ASSERT_EQ(board.status, 200) << board.text;
    hosts::FetchedBoard listed;
    listed.rows.emplace();
    for (const auto& entry : board.body["entries"])
        listed.rows->push_back({entry.value("rank", 0), entry.value("score", 0LL),
                                entry.value("name", ""), entry.value("id", "")});
    ASSERT_EQ(listed.rows->size(), 3u);

    openScores("http://127.0.0.1:" + std::to_string(server.port()));
    // The board line, then the first row: the best.
    type({"Down"}, 0.3);
    EXPECT_TRUE(comesToShow(pageShowing("vga-medium-1p", listed, 1), "scores-table"))
        << "the overlay does not show the server's board";

    // Watch: the entry's replay plays in a window of its own; End goes to its end, F12 keeps
    // what it shows there.
    type({"Return"}, 0);
    std::string watching;
    for (int tries = 0; tries < 100 && watching.empty(); ++tries, pause(0.1))
        for (const std::string& id : windows())
            if (id != window_) watching = id;
    ASSERT_FALSE(watching.empty()) << "no window to watch in";
    pause(1.0);
    focus(watching);
    type({"End"}, 1.0);
    type({"F12"}, 1.0);
    type({"Escape"}, 1.5);
    EXPECT_EQ(windows(), std::vector<std::string>{window_});

    // Back in the game's window the menu says so; closed, the game goes on to its end.
    focus(window_);
    auto back = pageShowing("vga-medium-1p", listed, 1);
    back.first.back() = "Watched; back to the game";
    EXPECT_TRUE(comesToShow(back, "scores-watched"));
    type({"Escape", "Escape"}, 0);
    ASSERT_TRUE(game_->endsWithin(30000)) << "the game did not go on";
    const RunResult played = game_->wait();
    EXPECT_EQ(played.exitStatus, 0) << played.errorText;
    EXPECT_EQ(played.errorText, "");

    // What the watch showed at its end is what the headless run of the entry ends on.
    const std::string id = listed.rows->front().id;
    const Reply replay = get(*client, "/api/replays/" + id);
    ASSERT_EQ(replay.status, 200);
    writeFile(home_ / "entry.vexreplay", replay.text);
    const RunResult headless =
        runGame({{"--headless", "--input", "entry.vexreplay", "--screenshot", "headless.png"},
                 {},
                 home_.path(),
                 false});
    ASSERT_EQ(headless.exitStatus, 0) << headless.errorText;
    std::vector<fs::path> shots;
    if (fs::exists(home_ / "pictures" / "vexaron"))
        for (const auto& file : fs::directory_iterator(home_ / "pictures" / "vexaron"))
            shots.push_back(file.path());
    ASSERT_EQ(shots.size(), 1u) << "no screenshot of the watch";
    EXPECT_EQ(readFile(shots[0]), readFile(home_ / "headless.png"));
    const std::string footer = "# game-time ";
    const auto at = replay.text.find(footer);
    ASSERT_NE(at, std::string::npos);
    const double end = std::stod(replay.text.substr(at + footer.size()));
    const std::string left = "vexaron: left the replay at ";
    const auto said = played.output.find(left);
    ASSERT_NE(said, std::string::npos) << played.output;
    EXPECT_NEAR(std::stod(played.output.substr(said + left.size())), end, 1e-9);

    // The game under the menu was never touched: its own record verifies.
    const RunResult verified = runGame({{"--verify", "played.txt"}, {}, home_.path(), false});
    EXPECT_EQ(verified.exitStatus, 0) << verified.output << verified.errorText;
}

TEST_F(WindowScoresTest, AServerOutOfReachIsOneLineAndTheGameGoesOn) {
    int port = 0;
    {
        ScoresStore store(ScoresStore::Kind::Sqlite);
        ScoresServer server(store.serverArgs());
        port = server.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    openScores(url);
    hosts::FetchedBoard none;
    none.problem = "The server cannot be reached";
    EXPECT_TRUE(comesToShow(pageShowing("vga-medium-1p", none, 0), "scores-unreachable"));
    type({"Escape", "Escape"}, 0);
    ASSERT_TRUE(game_->endsWithin(30000)) << "the game did not go on";
    const RunResult played = game_->wait();
    EXPECT_EQ(played.exitStatus, 0) << played.errorText;
    EXPECT_EQ(played.errorLines(), 1) << played.errorText;
    EXPECT_EQ(played.errorText.rfind("vexaron: cannot reach " + url, 0), 0u) << played.errorText;
}

}  // namespace
}  // namespace vex::test
