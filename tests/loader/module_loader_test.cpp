// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/module_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace vex::test {
namespace {

// Checks that a module is taken from beside the program first and from the installed folder
// second, and that a failure is explained in one line. Each case builds a fresh folder tree, loads
// from it and compares the entry, path and problem that come back. A loaded entry is also called,
// since the fixture's 4711 proves that the right symbol was found.
constexpr const char* kFile = "vexaron-fixture.so";

enum class Put { Nothing, Module, Damaged };

// A program's folder `bin/`, with the module beside it (as built), installed in `lib/vexaron/`
// (as the package lays it out), both or neither.
struct Layout {
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of declaration.
    ScratchDir dir;
    fs::path folder = dir / "bin";
    fs::path beside = folder / kFile;
    fs::path installed = dir / "lib" / "vexaron" / kFile;

    Layout(Put besideIt, Put installedIt) {
        // put makes a parent folder only when it has a file to place, so bin has to be made here
        // for the cases that leave it empty.
        fs::create_directories(folder);
        put(beside, besideIt);
        put(installed, installedIt);
    }
    // A copy of its own each time: the dynamic loader keeps one handle per file.
    static void put(const fs::path& where, Put what) {
        if (what == Put::Nothing) return;
        fs::create_directories(where.parent_path());
        if (what == Put::Module)
            fs::copy_file(VEX_FIXTURE_MODULE, where);
        else
            writeFile(where, "not a module\n");
    }
};

TEST(ModuleLoader, FindsTheModuleBesideTheProgramFirstElseInstalledAndSaysInOneLineWhatIsWrong) {
    const struct {
        const char* what;
        Put beside;
        Put installed;
        const char* symbol;
        bool loads;
        // Looked at only where the module loads.
        bool fromBeside;
        // Pieces of the message around the scratch folder's path, which the table cannot know.
        std::vector<std::string> said;
    } cases[] = {
        {"nothing anywhere",
         Put::Nothing,
         Put::Nothing,
         "vexFixtureEntry",
         false,
         false,
         {"the fixture vexaron-fixture.so is missing (looked in ", "/bin and ", "/lib/vexaron)"}},
        {"installed only", Put::Nothing, Put::Module, "vexFixtureEntry", true, false, {}},
        {"beside and installed", Put::Module, Put::Module, "vexFixtureEntry", true, true, {}},
        {"a damaged file beside, a good one installed",
         Put::Damaged,
         Put::Module,
         "vexFixtureEntry",
         false,
         true,
         {"/bin/vexaron-fixture.so does not load (", "too short"}},
        {"no such entry",
         Put::Module,
         Put::Nothing,
         "vexOtherEntry",
         false,
         true,
         {"/bin/vexaron-fixture.so does not load (it has no vexOtherEntry)"}},
    };
    for (const auto& c : cases) {
        const Layout layout(c.beside, c.installed);
        // A damaged file beside the program ends the search, even with a good copy installed.
        const loader::LoadedModule loaded =
            loader::loadModule(layout.folder, {kFile, "the fixture", c.symbol});
        EXPECT_EQ(loaded.entry != nullptr, c.loads) << c.what << ": " << loaded.problem;
        if (c.loads) {
            EXPECT_EQ(reinterpret_cast<int (*)()>(loaded.entry)(), 4711) << c.what;
            EXPECT_EQ(loaded.path, c.fromBeside ? layout.beside : layout.installed) << c.what;
            EXPECT_EQ(loaded.problem, "") << c.what;
            continue;
        }
        // A backward search from position 0 can match only there, so this tests the start of the
        // message.
        EXPECT_EQ(loaded.problem.rfind("the fixture ", 0), 0u) << c.what << ": " << loaded.problem;
        EXPECT_EQ(loaded.problem.find('\n'), std::string::npos) << c.what;
        for (const std::string& part : c.said)
            EXPECT_NE(loaded.problem.find(part), std::string::npos)
                << c.what << ": " << loaded.problem;
    }
}

}  // namespace
}  // namespace vex::test
