// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace vex::hosts {

// The window's pixels put on an X display through shared memory, without the round trip SDL
// makes after every picture (it waits for the server's reply each time, a sleep and a wake-up
// of the main thread a frame). The server says by an event, on a connection of this part's
// own, when it has copied a picture; the buffer is drawn into again only after that (waiting
// for it only if it has not come yet). Only where the server shares this machine's memory, with a
// 24-bit colour window; otherwise open() gives nothing and the window draws through SDL.
class X11Present {
  public:
    static std::unique_ptr<X11Present> open(SDL_Window* window);
    ~X11Present();
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;

    // Pixels 0x00RRGGBB, `stride` apart, for a window `width` by `height`, to draw into now
    // (the last picture put is already copied); their contents are kept from the last call
    // unless the size changed. Nothing when no buffer can be made.
    std::uint32_t* pixels(int width, int height, int& stride);
    // Puts the rectangle of the pixels on the window.
    void put(int x, int y, int width, int height);

  private:
    struct State;
    explicit X11Present(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace vex::hosts
