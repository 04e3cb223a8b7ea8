// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/web/browser/page_nap.h"

#include <emscripten.h>

namespace vex::hosts {

namespace {

// One timer a nap; the page's call that ends it early clears it. Asyncify's own sleep, without
// EM_ASYNC_JS's promises: the timer's task goes straight on with the game. A wake from the
// page goes on in a microtask, after the page's handler (game code, maybe) has returned.
// clang-format off
_EM_JS(int, vexNap, __asyncjs__vexNap, (double ms), "{"
    "return Asyncify.handleSleep((wakeUp) => {"
        "const timer = setTimeout(() => { Module.page.wake = null; wakeUp(0); }, ms);"
        "Module.page.wake = () => {"
            "Module.page.wake = null;"
            "clearTimeout(timer);"
            "queueMicrotask(() => wakeUp(1));"
        "};"
    "});"
"}")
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
