#include "report/report.h"

#include <cstdio>
#include <string>

namespace vex {

void reportProblem(std::string_view line) {
    // One write, so that lines from the audio thread and the main thread never interleave.
    std::string text = "vexaron: ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace vex
