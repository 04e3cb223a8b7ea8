// SPDX-License-Identifier: GPL-3.0-or-later
// NEWS.md into the package's changelog or the metainfo's releases:
//   make_release_notes changelog NEWS.md "Name <address>" OUTPUT
//   make_release_notes metainfo NEWS.md VERSION TEMPLATE OUTPUT
// The metainfo's template has the line @RELEASES@ where the releases go; VERSION must be the
// newest release's.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/desktop/release_notes.h"

namespace {

// Turns release notes into one of two outputs, chosen by the first argument. main reads and parses
// the notes, builds the whole result in memory and opens the output last, so a refused input
// leaves an existing output file untouched. Errors on the way go through `fail`, which prints the
// message and supplies exit status 1; wrong usage gives 2.
bool readAll(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    // An empty file counts as read: inserting no characters marks `all` as failed, not `in`.
    return static_cast<bool>(in);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "make_release_notes: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "changelog" && argc == 5) || (mode == "metainfo" && argc == 6))) {
        std::fprintf(stderr,
                     "usage: make_release_notes changelog NEWS MAINTAINER OUTPUT\n"
                     "       make_release_notes metainfo NEWS VERSION TEMPLATE OUTPUT\n");
        return 2;
    }
    std::string news, error;
    if (!readAll(argv[2], news)) return fail(std::string("cannot read ") + argv[2]);
    const auto releases = vex::tools::parseReleaseNotes(news, error);
    if (!releases) return fail(error);
    std::string out;
    if (mode == "changelog") {
        out = vex::tools::debianChangelog(*releases, argv[3]);
    } else {
        // The parser keeps the order of the file and refuses a text without releases, so front()
        // exists and is the topmost one.
        if (releases->front().version != argv[3])
            return fail("the newest release in NEWS.md is " + releases->front().version +
                        ", the project's version is " + argv[3]);
        std::string templ;
        if (!readAll(argv[4], templ)) return fail(std::string("cannot read ") + argv[4]);
        // The newline is part of the mark because the inserted text ends with its own; otherwise a
        // blank line would remain.
        const std::string mark = "@RELEASES@\n";
        const std::size_t at = templ.find(mark);
        if (at == std::string::npos) return fail(std::string("no @RELEASES@ line in ") + argv[4]);
        out = templ.replace(at, mark.size(), vex::tools::metainfoReleases(*releases));
    }
    // OUTPUT comes last in both forms, whatever their length.
    const char* path = argv[argc - 1];
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out;
    if (!file) return fail(std::string("cannot write ") + path);
    return 0;
}
