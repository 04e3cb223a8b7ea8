// SPDX-License-Identifier: GPL-3.0-or-later
// A module with one entry, for the loader's tests to find and load.
extern "C" __attribute__((visibility("default"))) int vexFixtureEntry() {
    return 4711;
}
