// SPDX-License-Identifier: GPL-3.0-or-later
#include <emscripten.h>

#include <cstring>
#include <string>

#include "hosts/web/browser/web_session.h"
#include "platform/font.h"

// The page has put the two console fonts in /fonts before this runs. "--fast" (the address's
// ?headless) runs game time as fast as it computes.
int main(int argc, char** argv) {
    bool fast = false;
    for (int i = 1; i < argc; ++i) fast = fast || std::strcmp(argv[i], "--fast") == 0;
    std::string error;
    auto fonts = vex::platform::loadConsoleFontsFrom({"/fonts"}, error);
    if (!fonts) {
        EM_ASM({ Module.page.failed(UTF8ToString($0)); }, error.c_str());
        return 1;
    }
    vex::hosts::runSessions(*fonts, fast);
    return 0;
}
