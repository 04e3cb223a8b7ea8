// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/sdl_host.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <utility>

#include "hosts/common/files/config_paths.h"
#include "hosts/common/files/screenshot_path.h"
#include "hosts/common/pacing/stop_signal.h"
#include "hosts/common/picture/png_writer.h"
#include "hosts/common/replays/viewer_keys.h"
#include "hosts/common/replays/watch_bar.h"
#include "report/report.h"

namespace vex::hosts {

namespace {

constexpr std::int64_t kMessage_ns = 1'500'000'000;
// Asking for events once a wake-up, about every 10 ms, is far finer than any key the game
// reads.
constexpr std::int64_t kPumpPeriod_ns = 8'000'000;
// With nothing from the display, no gamepad open and no event of SDL's own, there is nothing
// to pump; it is pumped all the same this often, and so finds a gamepad plugged in.
constexpr std::int64_t kQuietPumpPeriod_ns = 100'000'000;
// The game runs from 3 ms behind to 6 ms ahead of the wall clock: a wake-up every 10 ms or so
// instead of every 3 or 4 (each costs the window host more than the work it wakes for), and
// 3 ms late leaves most of the margin the sound gives tones to a busy machine's late
// wake-ups.
constexpr std::int64_t kAhead_ns = 6'000'000;
constexpr std::int64_t kBehind_ns = 3'000'000;
// A sleep that would end this soon after a frame shown ends with it.
constexpr std::int64_t kMergedWake_ns = 3'000'000;
// The game runs on without sleeping, looking for a whole picture to sleep at, for no longer
// than this: beyond it a screen drawn piece by piece would appear at once.
constexpr platform::GameTime kLongestDeferral = 2 * platform::kNanosPerMilli;
// In a wait only input can end, the game is synced this seldom: its host then sleeps as long,
// and the display's events end the sleep at once. No longer than the quiet pump's period.
constexpr platform::GameTime kInputWaitSync = 100 * platform::kNanosPerMilli;

}  // namespace

std::unique_ptr<SdlHost> SdlHost::create(const WindowSettings& settings, InputFeed& feed,
                                         platform::HostPort& machine, std::string& error) {
    std::unique_ptr<SdlHost> host(new SdlHost(feed, settings, machine));
    host->window_ = SdlWindow::open(settings, error);
    if (!host->window_) return nullptr;
    // The game's screen as it stands before the game starts, whole as nothing is drawn yet:
    // without it the new window shows whatever the display left there until the first frame
    // on the beat, which the title screen, drawn piece by piece, holds back some 50 ms.
    host->presentFrame();
    host->input_ = std::make_unique<SdlInput>();
    host->pacer_.setPeriod(host->window_->framePeriod());
    host->sync_.setSleepWindow(kAhead_ns, kBehind_ns);
    if (const char* pacing = std::getenv("VEXARON_PACING_LOG"); pacing != nullptr && *pacing) {
        host->pacing_.emplace();
        host->pacingPath_ = pacing;
    }
    host->gate_.setBindings(&host->live_.keys);
    host->gate_.setPadBindings(&host->live_.pad);
    host->gate_.setPauseOnFocusLoss(host->live_.pauseOnFocusLoss);
    // Muted, the device is open all the same, so that F10 can bring the sound back.
    std::string audioError;
    host->audio_ = SdlAudio::open(audioError);
    host->menu_.setSoundDevice(host->audio_ != nullptr);
    if (host->audio_) {
        SdlAudio* audio = host->audio_.get();
        audio->setVolume(host->live_.mute ? 0 : host->live_.volume);
        machine.setToneListener([audio, host = host.get()](const platform::ToneRecord& tone) {
            if (!host->audible()) return;
            audio->queueTone(tone);
            host->soundingUntil_ = std::max(host->soundingUntil_, tone.start + tone.duration);
        });
        host->sync_.anchorChanged = [audio](std::int64_t offset) { audio->setWallOffset(offset); };
    } else if (!host->live_.mute) {
        reportProblem(audioError);
    }
    return host;
}

SdlHost::~SdlHost() {
    if (pacing_) {
        std::string error;
        if (!pacing_->write(pacingPath_, error)) reportProblem(error);
    }
    // SDL plays out two more buffers when a running device closes; a paused one closes at
    // once.
    if (audio_) audio_->setPaused(true);
}

void SdlHost::rememberInto(WindowSettings& settings) const {
    const WindowSettings opened = settings;
    settings = live_;
    // Without a sound device the volume keys changed nothing worth keeping.
    if (!audio_) {
        settings.volume = opened.volume;
        settings.mute = opened.mute;
    }
    window_->rememberInto(settings);
}

std::int64_t SdlHost::wallNanos() {
    return player_ ? player_->pacedWall(steadyNanos()) : steadyNanos();
}

void SdlHost::waitUntil(std::int64_t wall_ns, bool paused) {
    if (player_) wall_ns = player_->realWall(wall_ns);
    const std::int64_t wait = wall_ns - steadyNanos();
    if (wait <= 0) return;
    if (paused) {
        SdlInput::waitForEvent(static_cast<int>(wait / 1'000'000) + 1);
    } else if (eventsWaiting_) {
        // Woken for them in a sleep of the last whole picture: read them before any other.
        return;
    } else if (!machine_->pictureWhole() &&
               (deferredWake_ == 0 || machine_->now() - deferredAt_ < kLongestDeferral)) {
        // Asleep now, the frames due meanwhile could not show; the game runs on to its next
        // whole picture (a fraction of a millisecond of game time) and sleeps there.
        if (deferredWake_ == 0) deferredAt_ = machine_->now();
        deferredWake_ = wall_ns;
        machine_->callAtWholePicture();
    } else {
        // A screen drawn piece by piece is paced as it is drawn.
        deferredWake_ = 0;
        sleepShowingFrames(wall_ns);
    }
}

void SdlHost::sleepShowingFrames(std::int64_t wall_ns) {
    if (pacer_.hurrying()) return;
    // A gamepad's events come through SDL, not the display: only its pump finds them.
    const bool displayOnly = !input_->mayHaveNewsOfItsOwn();
    for (bool frameSkipped = false;;) {
        const std::int64_t frame = pacer_.nextDue();
        // Asleep, the game draws nothing: a frame with no news now has none when it is due.
        const bool frameFirst = !frameSkipped && frame < wall_ns && frameHasNews();
        const std::int64_t until = frameFirst ? frame : wall_ns;
        bool heardNothing = false;
        if (const std::int64_t wait = until - steadyNanos(); wait > 0) {
            if (displayOnly && window_->sleepUnlessEvents(wait)) {
                // A key is read as soon as it comes, not at the next pacing wake-up.
                eventsWaiting_ = true;
                return;
            }
            heardNothing = displayOnly;
            if (!displayOnly) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        }
        if (!frameFirst) {
            displayQuiet_ = heardNothing;
            return;
        }
        if (!offerFrame()) {
            // The picture is not whole: the rest of the sleep without the frame.
            frameSkipped = true;
            continue;
        }
        // A wake-up saved: the game may be up to this much behind anyway.
        if (wall_ns - steadyNanos() < kMergedWake_ns) return;
    }
}

void SdlHost::pictureWhole(platform::HostPort& /*machine*/, platform::GameTime /*now*/) {
    // Input waits for the next sync (under a millisecond of game time on): a replay delivers
    // it at a sync too, and must meet the same moment.
    if (deferredWake_ != 0) {
        const std::int64_t wake = deferredWake_;
        deferredWake_ = 0;
        sleepShowingFrames(wake);
    }
    offerFrame();
}

bool SdlHost::frameHasNews() const {
    return machine_->screenVersion() != shownVersion_ || window_->redrawWanted() ||
           !message_.empty() || menu_.isOpen() || player_ != nullptr;
}

bool SdlHost::offerFrame() {
    const std::int64_t wall = steadyNanos();
    if (!pacer_.offer(*machine_, wall)) return false;
    updateMouseCapture();
    // With the screen, the overlays and the window as they were, the frame would show what is
    // shown: nothing to read, scale or hand the display.
    if (frameHasNews()) presentFrame();
    pacer_.shown(*machine_, wall);
    return true;
}

void SdlHost::sync(platform::HostPort& machine, platform::GameTime now) {
    if (player_ && player_->racing(now)) {
        feed_.service(machine, now);
        return;
    }
    lastSyncAt_ = now;
    sync_.sync(*this, now);
    const std::int64_t wall = steadyNanos();
    if (pacing_ && machine.keyboardMode() == platform::KeyboardMode::Game)
        pacing_->add(now - (wall - sync_.wallOffset()));
    feed_.service(machine, now);
    offerFrame();
}

platform::GameTime SdlHost::nextInputTime(platform::GameTime now) {
    // Racing to a point sought, the game is woken only for the replay's next input, as a
    // headless run is.
    if (player_ && player_->stillRacing(now)) {
        const platform::GameTime next = player_->racingUntil(feed_.nextEventTime());
        return next <= now ? now + 1 : next;
    }
    // A scripted event lands at its own time, as in the headless run, not at the next
    // millisecond after it.
    return feed_.nextLiveInputTime(now, quietInputWait(now) ? lastSyncAt_ + kInputWaitSync : 0);
}

bool SdlHost::quietInputWait(platform::GameTime now) const {
    // Nothing then changes until input comes: the title screen, a menu. A tone still sounding
    // keeps the usual beat (a sleep that input cuts short starts the game afresh from the
    // wall clock), and a gamepad is read only by pumping.
    return machine_->waitingForInputOnly() && !player_ && !pacer_.hurrying() &&
           now >= soundingUntil_ && !input_->mayHaveNewsOfItsOwn();
}

void SdlHost::pauseChanged(bool paused, platform::GameTime /*now*/) {
    if (audio_) audio_->setPaused(paused);
    updateMouseCapture();
    window_->redraw();
    presentFrame();
}

void SdlHost::togglePause() {
    sync_.setPaused(PauseReason::Manual, !sync_.pausedFor(PauseReason::Manual));
}

void SdlHost::handleEvents(platform::GameTime now) {
    // Ctrl+C must end a paused game too, which never gets back to the feed.
    if (stopRequested()) throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
    // Asking the display for events costs a system call or two; a few milliseconds is far
    // finer than any key the game reads.
    const std::int64_t wall = steadyNanos();
    const bool displayQuiet = std::exchange(displayQuiet_, false);
    if (!sync_.paused() && !eventsWaiting_ && wall < nextPumpWall_) return;
    nextPumpWall_ = wall + kPumpPeriod_ns;
    eventsWaiting_ = false;
    if (!sync_.paused() && wall < nextFullPumpWall_ && !input_->mayHaveNewsOfItsOwn() &&
        (displayQuiet || !window_->mayHaveEvents()))
        return;
    nextFullPumpWall_ = wall + kQuietPumpPeriod_ns;
    const std::uint64_t eventsBefore = machine_->inputEvents();
    input_->pump(*machine_, now, gate_, *this);
    if (machine_->inputEvents() != eventsBefore) pacer_.inputDelivered(*machine_);
    if (player_) player_->applyPending(now);
}

void SdlHost::windowChanged(WindowChange change) {
    switch (change) {
        case WindowChange::Moved:
            window_->noteMoved();
            return;
        case WindowChange::Uncovered:
            window_->redraw();
            return;
    }
}

void SdlHost::act(const GateAction& action) {
    switch (action.kind) {
        case GateAction::Kind::None:
            return;
        case GateAction::Kind::Spare:
            if (!player_) return;
            if (auto key = viewerKeyOf(action.typed, action.shift)) viewerKey(*key);
            return;
        case GateAction::Kind::WindowKey:
            return windowKey(action.windowKey);
        case GateAction::Kind::Quit:
            throw platform::ProgramExit{platform::ProgramExit::Reason::HostClosed, 0};
        case GateAction::Kind::OpenMenu:
            return openMenu();
        case GateAction::Kind::CloseMenu:
            return closeMenu();
        case GateAction::Kind::MenuKey:
            return menuKey(action.menuKey);
        case GateAction::Kind::MenuTyped:
            return menuTyped(action.typed);
        case GateAction::Kind::MenuPadTyped:
            menu_.padPressed(action.padButton, live_);
            return;
        case GateAction::Kind::MenuPointer:
            return menuPointer(action.x, action.y, action.click);
    }
}

void SdlHost::windowKey(WindowKey key) {
    switch (key) {
        case WindowKey::Fullscreen: {
            const WindowSettings before = live_;
            live_.fullscreen = !window_->fullscreen();
            applyChanges(before);
            return;
        }
        case WindowKey::Screenshot:
            takeScreenshot();
            return;
        case WindowKey::VolumeDown:
            changeVolume(-kVolumeStep);
            return;
        case WindowKey::VolumeUp:
            changeVolume(kVolumeStep);
            return;
    }
}

void SdlHost::changeVolume(int step) {
    // Muted, F10 brings back the volume the player had; F9 leaves it silent.
    if (!live_.mute)
        live_.volume = std::clamp(live_.volume + step, 0, 100);
    else if (step > 0)
        live_.mute = false;
    if (audio_) audio_->setVolume(live_.mute ? 0 : live_.volume);
    if (!audio_)
        showMessage("NO SOUND");
    else
        showMessage(live_.mute ? std::string("MUTED")
                               : "VOLUME " + std::to_string(live_.volume) + "%");
}

void SdlHost::openMenu() {
    menu_.open();
}

void SdlHost::closeMenu() {
    menu_.close();
}

void SdlHost::menuKey(MenuKey key) {
    const WindowSettings before = live_;
    menu_.press(key, live_);
    applyChanges(before);
}

void SdlHost::menuTyped(BoundKey key) {
    menu_.keyPressed(key, live_);
}

void SdlHost::menuPointer(int x, int y, bool click) {
    const int line = window_->menuLineAt(x, y).value_or(-1);
    const WindowSettings before = live_;
    menu_.point(line, click, live_);
    applyChanges(before);
}

void SdlHost::applyChanges(const WindowSettings& before) {
    if (audio_ && (live_.volume != before.volume || live_.mute != before.mute))
        audio_->setVolume(live_.mute ? 0 : live_.volume);
    window_->apply(live_);
    if (live_.mouse != before.mouse) {
        machine_->setMousePresent(live_.mouse);
        if (mouseSwitched_) mouseSwitched_();
    }
    // A replay plays on behind other windows.
    gate_.setPauseOnFocusLoss(live_.pauseOnFocusLoss && !player_);
    updateMouseCapture();
}

void SdlHost::showMessage(const std::string& text) {
    message_ = text;
    messageUntil_ = steadyNanos() + kMessage_ns;
    window_->redraw();
}

void SdlHost::takeScreenshot() {
    const std::optional<std::string> folder = screenshotDirectory();
    if (!folder) {
        reportProblem("screenshot not saved: no home folder is known to put it in");
        showMessage("SCREENSHOT FAILED");
        return;
    }
    const std::string& directory = *folder;
    if (const std::string problem = makeOwnFolder(directory); !problem.empty()) {
        reportProblem("screenshot not saved: " + directory + ": " + problem);
        showMessage("SCREENSHOT FAILED");
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string path = screenshotPath(directory, local, [](const std::string& candidate) {
        struct stat info;
        return ::stat(candidate.c_str(), &info) == 0;
    });
    std::string error;
    if (writePng(path, screenshotImage(*machine_, window_->crt()), error)) {
        // The folder comes from the environment; it is shown as every message shows a path.
        std::printf("vexaron: screenshot %s\n", printableText(path).c_str());
        std::fflush(stdout);
        showMessage("SCREENSHOT SAVED");
    } else {
        reportProblem(error);
        showMessage("SCREENSHOT FAILED");
    }
}

void SdlHost::updateMouseCapture() {
    input_->captureMouse(gate_.focused() && !sync_.paused() && live_.mouse &&
                         machine_->keyboardMode() == platform::KeyboardMode::Game);
    window_->showPointer(menu_.isOpen());
}

void SdlHost::presentFrame() {
    shownVersion_ = machine_->screenVersion();
    if (!message_.empty() && steadyNanos() >= messageUntil_) {
        message_.clear();
        window_->redraw();
    }
    if (!menu_.isOpen()) {
        window_->present(*machine_, sync_.paused(), message_, nullptr,
                         player_ ? watchBarText(player_->barState(machine_->now())) : "");
        return;
    }
    MenuView view;
    for (const OptionsMenu::Line& line : menu_.lines(live_)) view.lines.push_back(line.text);
    view.selected = menu_.selectedLine();
    window_->present(*machine_, true, message_, &view, "");
}

// ---- watching a replay ----

void SdlHost::watch(WatchControl& control) {
    // A viewer's keys drive the player; the window's own keys still work, and nothing else
    // reaches the game.
    gate_.setGameInput(false);
    gate_.setPauseOnFocusLoss(false);
    player_ = std::make_unique<WatchPlayer>(control, sync_, steadyNanos, [this] {
        window_->redraw();
        pacer_.dueNow();
    });
}

void SdlHost::viewerKey(ViewerKey key) {
    player_->key(key, machine_->now());
}

}  // namespace vex::hosts
