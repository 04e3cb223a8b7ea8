// SPDX-License-Identifier: GPL-3.0-or-later
// How long a program takes to show its window and its first picture, as the display sees it:
// from just before the exec to the window's MapNotify, to the first X Damage event on it (the
// first frame drawn) and to the first one after which the window holds a pixel that is not
// black (the first frame that shows anything). Runs on a display no other client draws on.
// Usage: first_frame PROGRAM [ARGUMENT...]; prints "map_ms frame_ms picture_ms", -1 for what
// never came before the program ended.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <ctime>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool showsAnything(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool any = false;
    for (int y = 0; y < image->height && !any; ++y)
        for (int x = 0; x < image->width && !any; ++x)
            any = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return any;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_frame PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_frame: no display, or it has no DAMAGE\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execv(argv[1], argv + 1);
        _exit(127);
    }
    double mapped = -1, frame = -1, picture = -1;
    Window shown = 0;  // the program's window, once mapped
    for (int status = 0; picture < 0;) {
        if (XPending(display) == 0) {
            if (waitpid(child, &status, WNOHANG) == child) break;
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 5);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        const double at = nowMs() - start;
        if (event.type == CreateNotify) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles);
        } else if (event.type == MapNotify && shown == 0) {
            shown = event.xmap.window;
            mapped = at;
        } else if (event.type == damageEvent + XDamageNotify && shown != 0 &&
                   reinterpret_cast<const XDamageNotifyEvent&>(event).drawable == shown) {
            if (frame < 0) frame = at;
            if (showsAnything(display, shown)) picture = at;
        }
    }
    std::printf("%.1f %.1f %.1f\n", mapped, frame, picture);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
