// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/sdl/x11_present.h"

#include "hosts/sdl/sdl_handles.h"

#include <utility>

#ifdef VEX_HAVE_XSHM
#include <SDL.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

// Last: the X11 headers define names like None and Status.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#endif

namespace vex::hosts {

#ifdef VEX_HAVE_XSHM

namespace {

bool attachRefused = false;
int noteAttachRefused(Display* /*display*/, XErrorEvent* /*error*/) {
    attachRefused = true;
    return 0;
}

// Only a server on this machine can read its shared memory.
bool onThisMachine(Display* display) {
    const char* name = DisplayString(display);
    return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

}  // namespace

struct X11Present::State {
    // A connection of its own: the server's word that it copied a picture then never wakes
    // the main thread's sleep on SDL's connection, and is read only when the next picture is
    // drawn.
    Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int copiedEvent = 0;  // the server's ShmCompletion event type
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    int width = 0, height = 0;
    int uncopied = 0;  // pictures put that the server has not yet said it copied

    void waitForCopies() {
        XEvent event;
        while (uncopied > 0 && XCheckTypedEvent(display, copiedEvent, &event)) --uncopied;
        if (uncopied == 0) return;
        // Not yet: once the server has answered, it has handled every request before.
        XSync(display, False);
        while (XCheckTypedEvent(display, copiedEvent, &event)) {
        }
        uncopied = 0;
    }

    bool make(int w, int h) {
        image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                &segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (image == nullptr) return false;
        if (image->bits_per_pixel != 32) return release(), false;
        segment.shmid = shmget(IPC_PRIVATE,
                               static_cast<std::size_t>(image->bytes_per_line) *
                                   static_cast<std::size_t>(image->height),
                               IPC_CREAT | 0600);
        if (segment.shmid < 0) return release(), false;
        segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(segment.shmid, IPC_RMID, nullptr);
            segment.shmaddr = nullptr;
            return release(), false;
        }
        image->data = segment.shmaddr;
        segment.readOnly = False;
        attachRefused = false;
        XErrorHandler previous = XSetErrorHandler(noteAttachRefused);
        const bool attached = XShmAttach(display, &segment) != 0;
        XSync(display, False);
        XSetErrorHandler(previous);
        // Freed once both sides let go of it, however the program ends.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (!attached || attachRefused) {
            shmdt(segment.shmaddr);
            segment.shmaddr = nullptr;
            return release(), false;
        }
        width = w;
        height = h;
        return true;
    }

    void release() {
        if (image == nullptr) return;
        if (segment.shmaddr != nullptr && width > 0) {
            waitForCopies();
            XShmDetach(display, &segment);
            XSync(display, False);
            shmdt(segment.shmaddr);
        }
        segment.shmaddr = nullptr;
        image->data = nullptr;  // not the library's to free
        XDestroyImage(image);
        image = nullptr;
        width = height = 0;
    }
};

std::unique_ptr<X11Present> X11Present::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !onThisMachine(info.info.x11.display))
        return nullptr;
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (state->display == nullptr) return nullptr;
    Display* display = state->display;
    state->window = info.info.x11.window;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    XWindowAttributes attributes{};
    // The pixels SDL would write, as it would write them (a DirectColor window's colours
    // are set up by SDL to read as true colour).
    const bool usable =
        XShmQueryVersion(display, &major, &minor, &pixmaps) &&
        XGetWindowAttributes(display, state->window, &attributes) != 0 &&
        (attributes.visual->c_class == TrueColor || attributes.visual->c_class == DirectColor) &&
        attributes.visual->red_mask == 0xFF0000 && attributes.visual->green_mask == 0xFF00 &&
        attributes.visual->blue_mask == 0xFF && (attributes.depth == 24 || attributes.depth == 32);
    state->visual = attributes.visual;
    state->depth = attributes.depth;
    state->copiedEvent = XShmGetEventBase(display) + ShmCompletion;
    if (!usable || !state->make(std::max(1, attributes.width), std::max(1, attributes.height))) {
        XCloseDisplay(display);
        return nullptr;
    }
    XGCValues values{};
    values.graphics_exposures = False;
    state->gc = XCreateGC(display, state->window, GCGraphicsExposures, &values);
    return std::unique_ptr<X11Present>(new X11Present(std::move(state)));
}

X11Present::X11Present(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Present::~X11Present() {
    if (sdlLeftToExit) {
        // The exit closes the connection and frees the shared memory; only this side's own
        // record of the picture is freed here, with no word to the server.
        if (state_->image != nullptr) {
            state_->image->data = nullptr;
            XDestroyImage(state_->image);
        }
        return;
    }
    state_->release();
    XFreeGC(state_->display, state_->gc);
    XCloseDisplay(state_->display);
}

std::uint32_t* X11Present::pixels(int width, int height, int& stride) {
    State& s = *state_;
    if (width != s.width || height != s.height) {
        s.release();
        if (!s.make(width, height)) return nullptr;
    }
    s.waitForCopies();
    stride = s.image->bytes_per_line / 4;
    return reinterpret_cast<std::uint32_t*>(s.image->data);
}

void X11Present::put(int x, int y, int width, int height) {
    State& s = *state_;
    XShmPutImage(s.display, s.window, s.gc, s.image, x, y, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), True);
    ++s.uncopied;
    XFlush(s.display);
}

#else

struct X11Present::State {};

std::unique_ptr<X11Present> X11Present::open(SDL_Window* /*window*/) {
    return nullptr;
}
X11Present::X11Present(std::unique_ptr<State> state) : state_(std::move(state)) {}
X11Present::~X11Present() = default;
std::uint32_t* X11Present::pixels(int, int, int&) {
    return nullptr;
}
void X11Present::put(int, int, int, int) {}

#endif

}  // namespace vex::hosts
