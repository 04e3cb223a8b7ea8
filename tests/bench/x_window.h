// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the input benches share: finding the game's window on the display, key lists and
// percentiles.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace vex::bench {

inline std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> words;
    std::stringstream in(text);
    for (std::string word; std::getline(in, word, ',');)
        if (!word.empty()) words.push_back(word);
    return words;
}

// The first window under `parent` whose title holds `name`.
inline Window findWindow(Display* display, Window parent, const std::string& name) {
    char* title = nullptr;
    if (XFetchName(display, parent, &title) != 0 && title != nullptr) {
        const bool match = std::strstr(title, name.c_str()) != nullptr;
        XFree(title);
        if (match) return parent;
    }
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = findWindow(display, children[i], name);
    if (children != nullptr) XFree(children);
    return found;
}

// The key codes of a comma-separated list of X key names; a name the display does not know
// gives 0.
inline std::vector<KeyCode> keyCodes(Display* display, const std::string& list) {
    std::vector<KeyCode> codes;
    for (const std::string& word : splitList(list))
        codes.push_back(XKeysymToKeycode(display, XStringToKeysym(word.c_str())));
    return codes;
}

inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

// Prints "samples missed p50_ms p99_ms", and every sample on stderr when the environment
// variable `everyOne` is set.
inline void printLatencies(const std::vector<double>& latencies, int missed, const char* everyOne) {
    if (std::getenv(everyOne) != nullptr)
        for (double ms : latencies) std::fprintf(stderr, "%.2f\n", ms);
    std::printf("%zu %d %.2f %.2f\n", latencies.size(), missed, percentile(latencies, 0.5),
                percentile(latencies, 0.99));
}

}  // namespace vex::bench
