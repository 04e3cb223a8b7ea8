// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_module.h"

#include <functional>

#include "app/watch_program.h"
#include "hosts/common/files/config_paths.h"
#include "hosts/common/prefs/version.h"
#include "hosts/common/replays/game_keeper.h"
#include "hosts/sdl/sdl_host.h"
#ifdef VEX_HAVE_SCORES_CLIENT
#include "app/game_submitter.h"
#include "app/score_table.h"
#include "game/state/game_state.h"
#endif

namespace vex::app {

namespace {

// Opens the SDL window for one run and ties the keeping of games and the score features to it.
// open() creates the host, then the keeper, then the score table; finish() ends the score work
// before it lets go of the devices. The caller owns the host while this object keeps a plain
// pointer to it, so rememberInto() and finish() must be called before the host is destroyed. The
// callbacks given to the host and keeper point at members here, so this object has to outlive
// their use.
class SdlWindowRun : public WindowRun {
  public:
    std::unique_ptr<platform::Host> open(hosts::Session& session, const hosts::RunSetup& setup,
                                         const hosts::Options& options,
                                         const hosts::WindowSettings& opened,
                                         std::string& error) override {
        // Stored first, since scoresServer() and keeping() read it further down.
        opened_ = opened;
        auto sdlHost = hosts::SdlHost::create(opened, session.feed(), session.machine(), error);
        // Must be set before keeping() and offerScores(), which reach the menu through it. It is
        // null when the window did not open, and then both blocks below are skipped.
        host_ = sdlHost.get();
        // A game the player plays is kept on the shelf; a scripted one is not the player's.
        const auto shelf = hosts::replaysDirectory();
        if (sdlHost && options.inputFile.empty() && shelf) {
            keeper_ = std::make_unique<hosts::GameKeeper>(session, session.replaySetup(setup),
                                                          keeping(options, *shelf));
            sdlHost->onMouseSwitched([kept = keeper_.get()] { kept->setupChanged(); });
        }
        // Does not depend on the shelf: without a replays directory the table is still offered.
        if (sdlHost && options.inputFile.empty())
            offerScores(options, setup, session.replaySetup(setup));
        return sdlHost;
    }

    // host_ is not cleared later, so this tells whether open() succeeded and not whether the
    // window still stands.
    bool isOpen() const override { return host_ != nullptr; }

    void rememberInto(hosts::WindowSettings& closed) const override {
        if (host_ != nullptr) host_->rememberInto(closed);
    }

    void finish() override {
        if (host_ == nullptr) return;
#ifdef VEX_HAVE_SCORES_CLIENT
        // Either may be null: the submitter needs a server, a player's name and a shelf, the table
        // just a server.
        if (submitter_) submitter_->finish();
        if (scoreTable_) scoreTable_->finish();
#endif
        hosts::SdlHost::leaveDevicesToExit();
    }

  private:
    std::string scoresServer(const hosts::Options& options) const {
        return options.scoresServer.empty() ? opened_.scoresServer : options.scoresServer;
    }

    // With a high-score server, the F1 menu shows its table, at the board of what is played.
    void offerScores(const hosts::Options& options, const hosts::RunSetup& setup,
                     const hosts::ReplaySetup& started) {
#ifdef VEX_HAVE_SCORES_CLIENT
        if (scoresServer(options).empty()) return;
        const bool assisted = hosts::replayNumber(setup.commandLineText) != "0";
        // Holds copies of both values, because it is called after open() has returned. gs is read
        // anew at each call, so the board follows the settings in play.
        auto current = [assisted, started] {
            // Before the game has read its settings, the ones it will read.
            const bool read = hosts::speedName(gs.speedLetter) != "none";
            // With adapter "vga" and speed "medium" this gives "vga-medium-1p", or
            // "vga-medium-1p-assisted" when the command line held a number other than "0".
            return hosts::adapterName(read ? gs.adapterChoice : started.settings.adapterChoice) +
                   "-" + hosts::speedName(read ? gs.speedLetter : started.settings.speedLetter) +
                   "-1p" + (assisted ? "-assisted" : "");
        };
        scoreTable_ = std::make_unique<ScoreTable>(scoresServer(options), options.fontDir, current);
        // The menu gets a plain pointer to a page that scoreTable_ owns.
        host_->menu().offerScores(&scoreTable_->page());
#else
        static_cast<void>(options);
        static_cast<void>(setup);
        static_cast<void>(started);
#endif
    }

    // Each game kept on the shelf, and offered in the F1 menu when a high-score server and a
    // player's name are set.
    std::function<void(const hosts::KeptGame&)> keeping(const hosts::Options& options,
                                                        const std::string& shelf) {
        auto onShelf = hosts::keepOnShelf(shelf);
#ifdef VEX_HAVE_SCORES_CLIENT
        const std::string server = scoresServer(options);
        if (!server.empty() && !opened_.playerName.empty()) {
            submitter_ = std::make_unique<GameSubmitter>(server, opened_.playerName, shelf);
            // Games left unsent from before go into the menu now, ahead of any kept in this run.
            submitter_->offerUnsent(host_->menu());
            return [onShelf, offer = submitter_.get(),
                    menu = &host_->menu()](const hosts::KeptGame& game) mutable {
                // The game goes onto the shelf first and is offered after that. `offer` and `menu`
                // are plain pointers, so the submitter and the host must both be there when a game
                // ends.
                onShelf(game);
                offer->offer(*menu, game.replay);
            };
        }
#else
        static_cast<void>(options);
#endif
        // Without a server or a name, games are only kept.
        return onShelf;
    }

    hosts::WindowSettings opened_;
    hosts::SdlHost* host_ = nullptr;
    std::unique_ptr<hosts::GameKeeper> keeper_;
#ifdef VEX_HAVE_SCORES_CLIENT
    std::unique_ptr<GameSubmitter> submitter_;
    std::unique_ptr<ScoreTable> scoreTable_;
#endif
};

std::unique_ptr<WindowRun> makeSdlWindowRun() {
    return std::make_unique<SdlWindowRun>();
}

}  // namespace

}  // namespace vex::app

extern "C" const vex::app::WindowModule* vexaronWindowModule() {
    // Static, so the returned pointer stays good after the call. kVersion here is the one the
    // module was built with, which the loader compares with the program's.
    static const vex::app::WindowModule module{vex::hosts::kVersion, vex::app::makeSdlWindowRun,
                                               vex::app::watchReplay};
    return &module;
}
