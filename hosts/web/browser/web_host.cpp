// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/browser/web_host.h"

#include <emscripten.h>

#include <algorithm>

#include "hosts/web/browser/page_input.h"
#include "hosts/web/browser/page_nap.h"

namespace vex::hosts {

namespace {

// The game runs ahead of the wall clock while it draws nothing new, up to this far, and sleeps
// at each new picture until its time: one wake-up for each frame that shows something (and
// the sound, placed by game time, is never late). The sound's latency leaves it room.
constexpr std::int64_t kMostAhead_ns = 34'000'000;
// The game runs on without sleeping, looking for a whole picture to sleep at, for no longer
// than this: beyond it a screen drawn piece by piece is paced as it is drawn.
constexpr platform::GameTime kLongestDeferral = 2 * platform::kNanosPerMilli;
// Paused, the game waits for the page; this only bounds a wait nothing ends.
constexpr double kPausedNap_ms = 1000;
// The shortest key press the game is given (the longest its poll leaves between two looks).
constexpr platform::GameTime kShortestTap = 16 * platform::kNanosPerMilli;
// How often the settings file is looked at for a change to keep (and at the run's end).
constexpr int kFramesPerSettingsCheck = 30;

// clang-format off
EM_JS(void, vexDrawArea, (const std::uint32_t* pixels, int width, int height, int x, int y, int w, int h),
      { Module.page.drawArea(HEAPU8, pixels, width, height, x, y, w, h); });
// clang-format on

// 0 title or menu, 1 attract screen, 2 play: which touch keys apply, and the pointer lock.
// clang-format off
EM_JS(void, vexScreenShown, (int screen), { Module.page.screenShown(screen); });
// clang-format on
// clang-format off
EM_JS(void, vexPausedShown, (int paused), { Module.page.pausedShown(paused !== 0); });
// clang-format on
// clang-format off
EM_JS(void, vexWatchShown, (int now, int length, int speed, int paused, int ended, int players,
                            int score1, int score2),
      { Module.page.watchShown(now, length, speed, paused, ended, players, score1, score2); });
// clang-format on

// A replay racing to a point sought gives the page its turn this often.
constexpr std::int64_t kRaceYield_ns = 50'000'000;

// The page's clock. The pacing sees it sped up while a replay plays faster (wallNanos).
std::int64_t pageNanos() {
    return static_cast<std::int64_t>(emscripten_get_now() * 1e6);
}

}  // namespace

WebHost::WebHost(InputFeed& feed, StoredSettings* settings, bool fast, bool pauseOnFocusLoss)
    : feed_(feed), settings_(settings), fast_(fast) {
    sync_.anchorChanged = [this](std::int64_t offset) { audio_.setWallOffset(offset); };
    sync_.setSleepWindow(platform::kNanosPerMilli, 0);
    gate_.setPausing(!fast);
    gate_.setPauseOnFocusLoss(pauseOnFocusLoss);
}

std::int64_t WebHost::wallNanos() {
    return player_ ? player_->pacedWall(pageNanos()) : pageNanos();
}

void WebHost::waitUntil(std::int64_t wall_ns, bool paused) {
    if (player_) wall_ns = player_->realWall(wall_ns);
    if (paused) {
        napUnlessWoken(kPausedNap_ms);
        return;
    }
    // The first frame after input is shown as soon as the game has answered it.
    if (pacer_.hurrying()) return;
    // With nothing new to show, a wake-up would show nothing: the game runs on.
    if (machine_->screenVersion() == shownVersion_ && wall_ns - pageNanos() < kMostAhead_ns) return;
    if (!machine_->pictureWhole() &&
        (deferredWake_ == 0 || machine_->now() - deferredAt_ < kLongestDeferral)) {
        // Asleep now, the frame due meanwhile could not show; the game runs on to its next
        // whole picture (a fraction of a millisecond of game time) and sleeps there.
        if (deferredWake_ == 0) deferredAt_ = machine_->now();
        deferredWake_ = wall_ns;
        machine_->callAtWholePicture();
        return;
    }
    deferredWake_ = 0;
    sleepShowingFrame(wall_ns);
}

void WebHost::sleepShowingFrame(std::int64_t wall_ns) {
    // A new picture is shown when its time comes, on a frame of its own.
    if (machine_->screenVersion() != shownVersion_) wall_ns = std::max(wall_ns, pacer_.nextDue());
    const std::int64_t wait = wall_ns - pageNanos();
    // The page's timers count whole milliseconds: a nap of less would end before its time.
    // Woken by the page: its input first, the frame at the next sync.
    if (wait > 0 && napUnlessWoken(static_cast<double>((wait + 999'999) / 1'000'000))) return;
    // The sound gets its turn at every wake-up, frame or not.
    if (!offerFrame()) audio_.pump(pageNanos());
}

void WebHost::pictureWhole(platform::HostPort& /*machine*/, platform::GameTime /*now*/) {
    if (deferredWake_ != 0) {
        const std::int64_t wake = deferredWake_;
        deferredWake_ = 0;
        sleepShowingFrame(wake);
    }
    offerFrame();
}

bool WebHost::offerFrame() {
    const std::int64_t wall = pageNanos();
    if (!pacer_.offer(*machine_, wall)) return false;
    presentFrame();
    pacer_.shown(*machine_, wall);
    shownSinceYield_ = true;
    return true;
}

void WebHost::sync(platform::HostPort& machine, platform::GameTime now) {
    if (machine_ == nullptr) {
        // Sound at the replay's real pace only: muted while sped up or seeking.
        machine.setToneListener([this](const platform::ToneRecord& tone) {
            if (!player_ || player_->audible()) audio_.queueTone(tone);
        });
    }
    machine_ = &machine;
    PageInput& page = pageInput();
    if (page.script || page.restart || page.watch)
        throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
    if (player_ && player_->racing(now)) {
        // To a point sought with no pacing and no picture; the page still gets its turn.
        feed_.service(machine, now);
        if (const std::int64_t wall = pageNanos(); wall >= nextYieldWall_) {
            nextYieldWall_ = wall + kRaceYield_ns;
            emscripten_sleep(0);
            handleViewer(page, now);
        }
        return;
    }
    if (fast_)
        handleEvents(now);
    else
        sync_.sync(*this, now);
    feed_.service(machine, now);
    offerFrame();
    // Running flat out, the page still gets its turn once a frame.
    if (fast_ && shownSinceYield_) {
        shownSinceYield_ = false;
        emscripten_sleep(0);
    }
}

platform::GameTime WebHost::nextInputTime(platform::GameTime now) {
    // Racing to a point sought, the game is woken only for the replay's next input, as a
    // headless run is.
    if (player_ && player_->stillRacing(now)) {
        const platform::GameTime next = player_->racingUntil(feed_.nextEventTime());
        return next <= now ? now + 1 : next;
    }
    return feed_.nextLiveInputTime(now);
}

void WebHost::handleEvents(platform::GameTime now) {
    PageInput& page = pageInput();
    if (page.script || page.restart || page.watch)
        throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
    if (page.audioChanged) {
        page.audioChanged = false;
        if (page.audioRate > 0 && !fast_)
            audio_.start(page.audioRate);
        else
            audio_.stop();
    }
    if (player_) return handleViewer(page, now);
    // Running flat out, nothing waits for the page's focus.
    if (!fast_ && page.focused != focused_) {
        focused_ = page.focused;
        gate_.focus(*machine_, now, focused_);
    }
    const std::uint64_t eventsBefore = machine_->inputEvents();
    if (page.pauseToggle) {
        page.pauseToggle = false;
        gate_.pauseAsked(*machine_);
    }
    // A key let go within kShortestTap of game time after it went down is let go then: a quick
    // tap must last long enough for the game's poll to see it, as on a real keyboard. Paused,
    // the game reads nothing: a key goes up as it comes.
    if (sync_.paused() || now - pressedAt_ >= kShortestTap) pressedNow_.clear();
    std::vector<PageInput::Event> events;
    events.swap(page.events);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const PageInput::Event& event = events[i];
        auto same = [&](const platform::KeyEvent& k) {
            return k.scanCode == event.key.scanCode && k.extended == event.key.extended;
        };
        if (event.kind == PageInput::Kind::Key && !event.key.pressed &&
            std::any_of(pressedNow_.begin(), pressedNow_.end(), same)) {
            page.events.insert(page.events.begin(), events.begin() + i, events.end());
            break;
        }
        switch (event.kind) {
            case PageInput::Kind::Key:
                if (event.key.pressed) {
                    pressedNow_.push_back(event.key);
                    pressedAt_ = now;
                }
                gate_.key(*machine_, now, event.key);
                break;
            case PageInput::Kind::MouseMove:
                gate_.mouseMove(event.pad, event.control);
                break;
            case PageInput::Kind::MouseButton:
                gate_.mouseButton(*machine_, now, static_cast<platform::MouseButton>(event.control),
                                  event.value != 0);
                break;
            case PageInput::Kind::PadButton:
                gate_.padButton(*machine_, now, event.pad, static_cast<PadButton>(event.control),
                                event.value != 0);
                break;
            case PageInput::Kind::PadAxis:
                gate_.padAxis(*machine_, now, event.pad, static_cast<PadAxis>(event.control),
                              event.value);
                break;
            case PageInput::Kind::PadGone:
                gate_.padGone(*machine_, now, event.pad);
                break;
        }
    }
    gate_.endOfEvents(*machine_, now);
    if (machine_->inputEvents() != eventsBefore) pacer_.inputDelivered(*machine_);
}

void WebHost::pauseChanged(bool paused, platform::GameTime /*now*/) {
    if (!paused) audio_.resume();
    paused_ = paused;
    vexPausedShown(paused ? 1 : 0);
    // The picture as it stands, whole or not, and afresh on the beat after the pause.
    presentFrame();
    pacer_.dueNow();
}

void WebHost::presentFrame() {
    if (machine_ == nullptr) return;
    draw(*machine_);
    if (player_) showWatchState(machine_->now());
    if (++framesSinceSave_ >= kFramesPerSettingsCheck) {
        framesSinceSave_ = 0;
        if (settings_ != nullptr) settings_->save();
    }
    if (!paused_) audio_.pump(pageNanos());
}

void WebHost::draw(const platform::HostPort& machine) {
    shownVersion_ = machine.screenVersion();
    // The canvas has the screen's own pixels (the page scales it), read in its byte order: the
    // page takes the rectangle that changed straight from them.
    if (screen_.read(machine)) {
        const ScreenPixels& pixels = screen_.pixels();
        const std::vector<ColumnSpan>& changed = screen_.changedRows();
        int top = -1, bottom = 0, left = pixels.width, right = 0;
        for (int y = 0; y < pixels.height; ++y) {
            if (changed[y].empty()) continue;
            if (top < 0) top = y;
            bottom = y + 1;
            left = std::min(left, changed[y].first);
            right = std::max(right, changed[y].last);
        }
        if (top >= 0)
            vexDrawArea(pixels.argb.data(), pixels.width, pixels.height, left, top, right - left,
                        bottom - top);
    }
    const int screen = static_cast<int>(padScreenOf(machine.screenMode(), machine.keyboardMode()));
    if (screen != shownScreen_) {
        shownScreen_ = screen;
        vexScreenShown(screen);
    }
}

void WebHost::finish(const platform::HostPort& machine) {
    draw(machine);
    if (settings_ != nullptr) settings_->save();
    audio_.stop();
}

// ---- watching a replay ----

void WebHost::watch(WatchControl& control) {
    gate_.setPauseOnFocusLoss(false);
    player_ = std::make_unique<WatchPlayer>(control, sync_, pageNanos, [this] {
        screen_.invalidate();
        shownVersion_ = ~std::uint64_t{0};
        pacer_.dueNow();
        shownWatchState_ = {-1};
    });
}

// The viewer's controls; the page's game input is dropped, none of it reaches the game.
void WebHost::handleViewer(PageInput& page, platform::GameTime now) {
    page.events.clear();
    page.pauseToggle = false;
    std::vector<int> keys;
    keys.swap(page.viewerKeys);
    for (int key : keys)
        if (key >= 0 && key <= static_cast<int>(ViewerKey::Quit))
            player_->key(static_cast<ViewerKey>(key), now);
    if (page.seekShare) {
        player_->seekToShare(*page.seekShare);
        page.seekShare.reset();
    }
    player_->applyPending(now);
}

// For the page's bar, when any of it changed: game time and length (ms), speed, paused,
// ended, players and the two scores.
void WebHost::showWatchState(platform::GameTime now) {
    const WatchBarState state = player_->barState(now);
    const std::array<int, 8> shown = {static_cast<int>(now / platform::kNanosPerMilli),
                                      static_cast<int>(state.length / platform::kNanosPerMilli),
                                      state.speed,
                                      state.paused,
                                      state.ended,
                                      state.players,
                                      state.scores[0],
                                      state.scores[1]};
    if (shown == shownWatchState_) return;
    shownWatchState_ = shown;
    vexWatchShown(shown[0], shown[1], shown[2], shown[3], shown[4], shown[5], shown[6], shown[7]);
}

}  // namespace vex::hosts
