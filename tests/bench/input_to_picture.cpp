// SPDX-License-Identifier: GPL-3.0-or-later
// How long a key takes to show on screen: presses a key through XTest and waits for the first
// X Damage event on the window after which the watched strip of its pixels differs from
// before the key. Usage:
//   input_to_picture NAME KEYS SAMPLES TOP BOTTOM NEAR [RESTART_KEYS]
// NAME is part of the window's title; KEYS are X key names used in turn, one a sample, held
// until the change shows; TOP and BOTTOM bound the watched rows as fractions of the window's
// height. NEAR above 0 watches only the columns within NEAR pixels of what the strip shows
// (a sprite), so that other things crossing the strip far from it do not count, takes no
// sample while the strip is empty, and times the key to the sprite's move (any other change
// in the strip does not end the wait; a key it never moves for counts as showing nothing). Three
// samples in a row that show nothing (the game ended, the base was hit) send RESTART_KEYS, taps
// half a second apart. No sample is taken while the strip changes by itself (an explosion, a new
// screen). Prints "samples missed p50_ms p99_ms".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/x_window.h"

namespace {

using vex::bench::findWindow;

using Clock = std::chrono::steady_clock;

struct Strip {
    int left = 0, top = 0, width = 1, height = 1;
};

// The strip's pixels, 0xRRGGBB, row by row.
std::vector<unsigned long> grab(Display* display, Window window, const Strip& strip) {
    XImage* image =
        XGetImage(display, window, strip.left, strip.top, static_cast<unsigned>(strip.width),
                  static_cast<unsigned>(strip.height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<unsigned long> pixels;
    pixels.reserve(static_cast<std::size_t>(strip.width) * static_cast<std::size_t>(strip.height));
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// The first and last lit columns of a strip's pixels; last is -1 when none is lit.
std::pair<int, int> litColumns(const Strip& strip, const std::vector<unsigned long>& pixels) {
    int first = strip.width, last = -1;
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x)
            if (pixels[static_cast<std::size_t>(y * strip.width + x)] != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// The columns of `whole` within `near` pixels of its first and last lit ones; nothing when
// none is lit.
std::optional<Strip> around(const Strip& whole, const std::vector<unsigned long>& pixels,
                            int near) {
    const auto [first, last] = litColumns(whole, pixels);
    if (last < 0) return std::nullopt;
    Strip part = whole;
    part.left = std::max(0, first - near);
    part.width = std::min(whole.width, last + near + 1) - part.left;
    return part;
}

// Whether the sprite in the strip moved whole from `before` to `after`: its first and last lit
// columns both shifted by the same amount. A sprite that changes its own shape in place (the
// base blowing up) has not moved.
bool movedWhole(const Strip& strip, const std::vector<unsigned long>& before,
                const std::vector<unsigned long>& after) {
    const auto [firstBefore, lastBefore] = litColumns(strip, before);
    const auto [firstAfter, lastAfter] = litColumns(strip, after);
    return lastBefore >= 0 && lastAfter >= 0 && firstAfter != firstBefore &&
           firstAfter - firstBefore == lastAfter - lastBefore;
}

void tap(Display* display, KeyCode key) {
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    XFlush(display);
}

// Waits up to `timeout` for the next X event; false when none came.
bool nextEvent(Display* display, XEvent& event, Clock::duration timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (XPending(display) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(left));
    }
    XNextEvent(display, &event);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr,
                     "usage: input_to_picture NAME KEYS SAMPLES TOP BOTTOM NEAR [RESTART_KEYS]\n");
        return 2;
    }
    const std::string name = argv[1];
    const int samples = std::atoi(argv[3]);
    const double top = std::atof(argv[4]), bottom = std::atof(argv[5]);
    const int near = std::atoi(argv[6]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "input_to_picture: cannot open the display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0, xtest[4];
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XTestQueryExtension(display, &xtest[0], &xtest[1], &xtest[2], &xtest[3])) {
        std::fprintf(stderr, "input_to_picture: the display has no DAMAGE or XTEST\n");
        return 1;
    }
    const std::vector<KeyCode> keys = vex::bench::keyCodes(display, argv[2]);
    const std::vector<KeyCode> restart = vex::bench::keyCodes(display, argc == 8 ? argv[7] : "");
    if (keys.empty() || std::count(keys.begin(), keys.end(), 0) > 0 || samples < 1 ||
        !(top >= 0 && top < bottom && bottom <= 1)) {
        std::fprintf(stderr, "input_to_picture: bad keys, sample count or rows\n");
        return 2;
    }

    Window window = 0;
    for (int i = 0; i < 200 && window == 0; ++i) {
        window = findWindow(display, DefaultRootWindow(display), name);
        if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XWindowAttributes attributes{};
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0) {
        std::fprintf(stderr, "input_to_picture: no window titled \"%s\"\n", name.c_str());
        return 1;
    }
    Strip whole;
    whole.width = attributes.width;
    whole.top = static_cast<int>(top * attributes.height);
    whole.height = std::max(1, static_cast<int>(bottom * attributes.height) - whole.top);
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> settle_ms(40, 90);
    std::vector<double> latencies;
    int missed = 0, missedInARow = 0, unsettled = 0;
    auto restartIfStuck = [&] {
        ++missed;
        if (++missedInARow < 3 || restart.empty()) return;
        for (KeyCode code : restart) {
            tap(display, code);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        missedInARow = 0;
    };
    for (int sample = 0; static_cast<int>(latencies.size()) < samples; ++sample) {
        if (missed > 4 * samples || unsettled > 20 * samples) break;
        // Lets the last move end and the picture settle, at a time unrelated to its frames.
        XEvent event;
        const Clock::time_point settled =
            Clock::now() + std::chrono::milliseconds(settle_ms(random));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<unsigned long> earlier = grab(display, window, whole);
        while (Clock::now() < settled) nextEvent(display, event, settled - Clock::now());
        Strip strip = whole;
        std::vector<unsigned long> before = grab(display, window, whole);
        if (before != earlier) {
            // Still moving without a key (an explosion, a new screen): no sample here.
            if (++unsettled % 10 == 0)
                for (KeyCode code : restart) tap(display, code);
            --sample;
            continue;
        }
        if (near > 0) {
            const std::optional<Strip> part = around(whole, before, near);
            if (!part) {
                restartIfStuck();
                continue;
            }
            strip = *part;
            before = grab(display, window, strip);
        }
        const KeyCode key = keys[static_cast<std::size_t>(sample) % keys.size()];
        const Clock::time_point pressed = Clock::now();
        XTestFakeKeyEvent(display, key, True, 0);
        XFlush(display);
        std::optional<Clock::time_point> shown;
        const Clock::time_point giveUp = pressed + std::chrono::milliseconds(300);
        while (!shown && nextEvent(display, event, giveUp - Clock::now())) {
            if (event.type != damageEvent + XDamageNotify) continue;
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (notify.area.y >= strip.top + strip.height ||
                notify.area.y + notify.area.height <= strip.top)
                continue;
            const Clock::time_point at = Clock::now();
            // Watching a sprite, only its move is the key's effect: a key the game did not act
            // on (between turns, the base blowing up) shows nothing, rather than the time to
            // some change of its own.
            const std::vector<unsigned long> after = grab(display, window, strip);
            if (after != before && (near == 0 || movedWhole(strip, before, after))) shown = at;
        }
        XTestFakeKeyEvent(display, key, False, 0);
        XFlush(display);
        if (shown) {
            latencies.push_back(
                std::chrono::duration<double, std::milli>(*shown - pressed).count());
            missedInARow = 0;
            continue;
        }
        restartIfStuck();
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    if (latencies.empty()) {
        std::fprintf(stderr, "input_to_picture: no key showed on screen\n");
        return 1;
    }
    std::fprintf(stderr, "input_to_picture: %d times the strip moved by itself; not sampled\n",
                 unsettled);
    vex::bench::printLatencies(latencies, missed, "INPUT_TO_PICTURE_ALL");
    return 0;
}
