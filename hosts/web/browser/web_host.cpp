// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/browser/web_host.h"

#include <emscripten.h>

#include <algorithm>

#include "hosts/web/browser/page_input.h"

namespace vex::hosts {

namespace {

// Game time runs ahead of the wall clock by up to one pacing step before the host sleeps; the
// page's events reach the game at these steps.
constexpr platform::GameTime kPaceStep = 16 * platform::kNanosPerMilli;
// How often the settings file is looked at for a change to keep (and at the run's end).
constexpr int kFramesPerSettingsCheck = 30;
constexpr std::int64_t kFramePeriod_ns = 16'666'667;

// clang-format off
EM_JS(void, vexDrawRows, (const std::uint32_t* pixels, int width, int height, int first, int last),
      { Module.page.drawRows(HEAPU8, pixels, width, height, first, last); });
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

std::int64_t pageNanos() {
    return static_cast<std::int64_t>(emscripten_get_now() * 1e6);
}

// ARGB words to the canvas's RGBA bytes.
std::uint32_t toRgba(std::uint32_t argb) {
    return 0xFF000000u | (argb & 0x0000FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

}  // namespace

WebHost::WebHost(InputFeed& feed, StoredSettings* settings, bool fast, bool pauseOnFocusLoss)
    : feed_(feed), settings_(settings), fast_(fast) {
    sync_.anchorChanged = [this](std::int64_t offset) { audio_.setWallOffset(offset); };
    gate_.setPausing(!fast);
    gate_.setPauseOnFocusLoss(pauseOnFocusLoss);
}

std::int64_t WebHost::wallNanos() {
    return player_ ? player_->pacedWall(pageNanos()) : pageNanos();
}

void WebHost::waitUntil(std::int64_t wall_ns, bool /*paused*/) {
    const std::int64_t until = player_ ? player_->realWall(wall_ns) : wall_ns;
    const std::int64_t wait = until - pageNanos();
    if (wait > 0) emscripten_sleep(static_cast<unsigned>((wait + 999'999) / 1'000'000));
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
    const bool racing = player_ && player_->racing(now);
    if (racing) {
    } else if (fast_) {
        handleEvents(now);
    } else if (now >= nextPace_) {
        sync_.sync(*this, now);
        nextPace_ = now + kPaceStep;
    }
    feed_.service(machine, now);
    if (racing) {
        // To a point sought with no pacing and no picture; the page still gets its turn.
        if (const std::int64_t wall = pageNanos(); wall >= nextYieldWall_) {
            nextYieldWall_ = wall + kRaceYield_ns;
            emscripten_sleep(0);
            handleViewer(page, now);
        }
        return;
    }
    const std::int64_t wall = wallNanos();
    if (wall >= nextFrameWall_) {
        presentFrame();
        nextFrameWall_ = std::max(nextFrameWall_ + kFramePeriod_ns, wall);
        // Running flat out, the page still gets its turn once a frame.
        if (fast_) emscripten_sleep(0);
    }
}

platform::GameTime WebHost::nextInputTime(platform::GameTime now) {
    // Racing to a point sought, the game is woken only for the replay's next input, as a
    // headless run is.
    if (player_ && player_->stillRacing(now)) {
        const platform::GameTime next = player_->racingUntil(feed_.nextEventTime());
        return next <= now ? now + 1 : next;
    }
    const platform::GameTime next = std::min(now + platform::kNanosPerMilli, feed_.nextEventTime());
    return next <= now ? now + 1 : next;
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
    if (page.pauseToggle) {
        page.pauseToggle = false;
        gate_.pauseAsked(*machine_);
    }
    std::vector<PageInput::Event> events;
    events.swap(page.events);
    // A key let go in the same step it went down is let go at the next step: a quick tap
    // must last long enough for the game's poll to see it, as on a real keyboard.
    std::vector<platform::KeyEvent> pressedNow;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const PageInput::Event& event = events[i];
        auto same = [&](const platform::KeyEvent& k) {
            return k.scanCode == event.key.scanCode && k.extended == event.key.extended;
        };
        if (event.kind == PageInput::Kind::Key && !event.key.pressed &&
            std::any_of(pressedNow.begin(), pressedNow.end(), same)) {
            page.events.insert(page.events.begin(), events.begin() + i, events.end());
            break;
        }
        switch (event.kind) {
            case PageInput::Kind::Key:
                if (event.key.pressed) pressedNow.push_back(event.key);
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
}

void WebHost::pauseChanged(bool paused, platform::GameTime /*now*/) {
    if (!paused) audio_.resume();
    paused_ = paused;
    vexPausedShown(paused ? 1 : 0);
    presentFrame();
}

void WebHost::presentFrame() {
    if (machine_ == nullptr) return;
    draw(*machine_);
    if (player_) showWatchState(machine_->now());
    if (++framesSinceSave_ >= kFramesPerSettingsCheck) {
        framesSinceSave_ = 0;
        if (settings_ != nullptr) settings_->save();
    }
    if (!paused_) audio_.pump(wallNanos());
}

void WebHost::draw(const platform::HostPort& machine) {
    PageInput& page = pageInput();
    // Each run's host starts with a picture of its own, at the canvas's size.
    if (page.sizeChanged || picture_.width() != page.outWidth ||
        picture_.height() != page.outHeight) {
        page.sizeChanged = false;
        picture_.configure(ScalingMode::Sharp, page.outWidth, page.outHeight);
        picture_.invalidate();
    }
    const auto [first, last] = picture_.update(machine).rows();
    if (first < last) {
        const int width = picture_.width();
        rgba_.resize(static_cast<std::size_t>(width) * picture_.height());
        const std::uint32_t* from = picture_.pixels() + static_cast<std::size_t>(first) * width;
        std::uint32_t* to = rgba_.data() + static_cast<std::size_t>(first) * width;
        std::transform(from, from + static_cast<std::size_t>(last - first) * width, to, toRgba);
        vexDrawRows(rgba_.data(), width, picture_.height(), first, last);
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
        picture_.invalidate();
        nextFrameWall_ = 0;
        // Put back to an earlier moment, the game is paced from there, not from where it was.
        nextPace_ = 0;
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

void WebHost::idle(const platform::HostPort& machine) {
    draw(machine);
}

}  // namespace vex::hosts
