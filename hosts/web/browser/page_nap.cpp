// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/browser/page_nap.h"

#include <emscripten.h>

namespace vex::hosts {

namespace {

// One timer a nap; the page's call that ends it early clears it. The game goes on in a task of
// its own, after the page's handler has returned.
// clang-format off
EM_ASYNC_JS(int, vexNap, (double ms), {
    return await new Promise((resolve) => {
        const done = (woken) => {
            clearTimeout(timer);
            Module.page.wake = null;
            resolve(woken);
        };
        const timer = setTimeout(() => done(0), ms);
        Module.page.wake = () => done(1);
    });
});
EM_JS(void, vexWake, (), { if (Module.page.wake) Module.page.wake(); });
// clang-format on

}  // namespace

bool napUnlessWoken(double ms) {
    return vexNap(ms) != 0;
}

void wakeFromNap() {
    vexWake();
}

}  // namespace vex::hosts
