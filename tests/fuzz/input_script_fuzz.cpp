// SPDX-License-Identifier: GPL-3.0-or-later
// Any text either parses or is refused with a located reason; what parses must survive
// being written back out and read again.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/common/input/input_script.h"

// The input's own spelling may differ from what the writer produces, so the first written text is
// compared with the second, not with the input.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = vex::hosts::parseInputScript(std::string(text), "fuzz.txt", error);
    if (!script) {
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the error begins with the file name given to the parser.
        if (error.rfind("fuzz.txt:", 0) != 0) {
            std::fprintf(stderr, "refusal without a location: %s\n", error.c_str());
            std::abort();
        }
        return 0;
    }
    // Checks the events while writing them, for both the first and the second parse. Equal times
    // pass; only a step back in time aborts.
    auto writeOut = [](const vex::hosts::InputScript& parsed) {
        std::string text;
        long long last = 0;
        for (const auto& event : parsed.events()) {
            if (event.time < 0) {
                std::fprintf(stderr, "event before the start of the run\n");
                std::abort();
            }
            if (event.time < last) {
                std::fprintf(stderr, "events out of time order\n");
                std::abort();
            }
            last = event.time;
            text += vex::hosts::formatScriptEvent(event) + "\n";
        }
        return text;
    };
    const std::string written = writeOut(*script);
    auto again = vex::hosts::parseInputScript(written, "again.txt", error);
    // The failed parse is tested first, as the later conditions dereference the result.
    if (!again || writeOut(*again) != written ||
        again->events().size() != script->events().size()) {
        std::fprintf(stderr, "round trip changed the script: %s\n%s", error.c_str(),
                     written.c_str());
        std::abort();
    }
    return 0;
}
