// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the vexaron(6) manual page from the same table as --help.
#include <cstdio>
#include <fstream>

#include "hosts/common/prefs/options.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_man OUTPUT\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << vex::hosts::manPageText();
    if (!out) {
        std::fprintf(stderr, "make_man: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
