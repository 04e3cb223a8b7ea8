// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/machine_fixture.h"

namespace vex::test {
namespace {

using platform::HostPort;
using platform::Machine;
using platform::PutAction;
using platform::ScreenMode;

// A host holds only the HostPort: no operation that costs game time is reachable through it.
template <typename P>
concept ReachesGameOperations = requires(P& p) {
    // The calls are only type-checked, never run, and a type satisfies the concept only if all
    // four compile.
    p.plot(0, 0, 1);
    p.readKey();
    p.tone(440, 1.0f);
    p.busyLoop(1);
};
// Guards the next assertion: if a changed signature made the concept fail for Machine too, the
// HostPort check would still hold but prove nothing.
static_assert(ReachesGameOperations<Machine>);
static_assert(!ReachesGameOperations<HostPort>);

// Both ends are inclusive, so a single changed row 57 is {57, 57}.
struct RowRange {
    int first = 0, last = -1;  // empty when last < first
};

// The rows a host would redraw after one step, as one range of each kind.
struct Changes {
    RowRange graphics, text;
};

// Finds changed rows the way a host can: remember the screen version, let the game act, then pick
// the rows whose own version is newer.
class ScreenChangesTest : public MachineTest {
  protected:
    HostPort& port() { return machine().hostPort(); }

    // Each call takes a fresh snapshot, so drawing done before it never shows up in the result.
    // The comparison relies on row versions and the screen version rising on one common scale.
    Changes changesBy(const std::function<void()>& step) {
        // Must be read before the step runs; read afterwards, it would already include the step's
        // changes and no row would look newer.
        const std::uint64_t seen = port().screenVersion();
        step();
        Changes c{
            rowsAbove(seen, HostPort::kScreenHeight,
                      [&](int y) { return port().graphicsRowVersion(y); }),
            rowsAbove(seen, HostPort::kTextRows, [&](int r) { return port().textRowVersion(r); })};
        // Checks both directions: a rise in the count without a changed row fails, and so does a
        // changed row without a rise. A host can therefore skip looking at rows while the count
        // stands still.
        const bool any = c.graphics.last >= 0 || c.text.last >= 0;
        EXPECT_EQ(port().screenVersion() > seen, any) << "the count and the rows disagree";
        return c;
    }

  private:
    // Every changed row must lie in the range and every row in it must have changed.
    template <typename Version>
    static RowRange rowsAbove(std::uint64_t seen, int rows, Version version) {
        std::vector<int> touched;
        for (int y = 0; y < rows; ++y)
            if (version(y) > seen) touched.push_back(y);
        // Also keeps front() and back() below from being called on an empty vector.
        if (touched.empty()) return {};
        // Rows 5 to 9 give 9 - 5 + 1 = 5 and five entries; were row 7 unchanged, there would be
        // four entries and the check would fail.
        EXPECT_EQ(touched.back() - touched.front() + 1, static_cast<int>(touched.size()))
            << "changed rows are not one range";
        return {touched.front(), touched.back()};
    }
};

TEST_F(ScreenChangesTest, EachDrawingOperationMarksExactlyTheRowsItDraws) {
    struct Case {
        const char* name;
        std::function<void(Machine&)> draw;
        RowRange rows;
    } cases[] = {
        {"plot", [](Machine& m) { m.plot(10, 57, 3); }, {57, 57}},
        {"plot off screen", [](Machine& m) { m.plot(10, 200, 3); }, {}},
        {"box", [](Machine& m) { m.filledBox(5, 30, 0, 20, 2); }, {20, 30}},
        {"box past the bottom", [](Machine& m) { m.filledBox(0, 190, 10, 260, 2); }, {190, 199}},
        {"line", [](Machine& m) { m.line(0, 9, 100, 5, 4); }, {5, 9}},
        {"circle", [](Machine& m) { m.circle(50, 3, 5, 4); }, {0, 8}},
        {"put", [](Machine& m) { m.putImage(7, 100, solid(4, 8, 5), PutAction::Xor); }, {100, 107}},
        {"print",
         [](Machine& m) {
             // Text rows count from 1 and cells are 8 pixels high, so row 3 covers pixel rows 8 *
             // (3 - 1) = 16 to 23.
             m.locate(3, 2);
             m.print("AB", false);
         },
         {16, 23}},
        {"clear", [](Machine& m) { m.clearScreen(); }, {0, 199}},
        {"reads draw nothing",
         [](Machine& m) {
             m.readPixel(10, 10);
             m.capture(0, 0, 20, 20);
             m.readKey();
         },
         {}},
    };
    // Set outside changesBy, so that the rows marked by the mode change are not counted in the
    // first case.
    machine().setScreenMode(ScreenMode::Vga);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Changes changes = changesBy([&] { c.draw(machine()); });
        EXPECT_EQ(changes.graphics.first, c.rows.first);
        EXPECT_EQ(changes.graphics.last, c.rows.last);
        EXPECT_EQ(changes.text.last, -1) << "the text page is not on show";
    }
}

TEST_F(ScreenChangesTest, GraphicsRowsReadWhatWasDrawn) {
    machine().setScreenMode(ScreenMode::Ega);
    // Both corners are included: row 41 holds colour 9 from x = 100 to 103, while x = 99 keeps 0.
    machine().filledBox(100, 40, 103, 41, 9);
    machine().plot(319, 41, 14);
    auto row = port().graphicsRow(41);
    ASSERT_EQ(row.size(), 320u);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(row[x], port().pixelAt(x, 41)) << x;
    EXPECT_EQ(row[100], 9);
    EXPECT_EQ(row[319], 14);
    EXPECT_EQ(row[99], 0);
    // A row outside 0 to 199 yields an empty row, not an error.
    EXPECT_TRUE(port().graphicsRow(-1).empty());
    EXPECT_TRUE(port().graphicsRow(200).empty());
}

TEST_F(ScreenChangesTest, TextRowsFollowTheVisiblePage) {
    machine().setScreenMode(ScreenMode::Text80);
    machine().textColour(14, 1);
    // locate counts from 1 and the port from 0: X and Y fill columns 79 and 80 of row 5, Z starts
    // row 6, so the port reports rows 4 and 5.
    RowRange printed = changesBy([&] {
                           machine().locate(5, 79);
                           machine().print("XYZ", false);  // wraps onto row 6
                       }).text;
    EXPECT_EQ(printed.first, 4);
    EXPECT_EQ(printed.last, 5);
    auto row = port().textRow(4);
    ASSERT_EQ(row.size(), 80u);
    EXPECT_EQ(row[78].character, 'X');
    // Background 1 sits in the high four bits and foreground 14 in the low four: 1 * 16 + 14 =
    // 0x1E.
    EXPECT_EQ(row[78].attribute, 0x1E);
    EXPECT_EQ(port().textRow(5)[0].character, 'Z');
    EXPECT_TRUE(port().textRow(25).empty());

    // The hidden page changes nothing on show; copying it to the visible one changes it all.
    EXPECT_EQ(changesBy([&] { machine().pageCopy(0, 1); }).text.last, -1);
    // Page 1 was just filled from page 0, so the text is identical, yet every row counts as
    // changed: the copy marks rows without comparing contents.
    RowRange copied = changesBy([&] { machine().pageCopy(1, 0); }).text;
    EXPECT_EQ(copied.first, 0);
    EXPECT_EQ(copied.last, 24);
    // An empty print that ends its line on row 25 scrolls, which moves all 25 rows.
    RowRange scrolled = changesBy([&] {
                            machine().locate(25, 1);
                            machine().print("", true);
                        }).text;
    EXPECT_EQ(scrolled.first, 0);
    EXPECT_EQ(scrolled.last, 24);
    EXPECT_EQ(changesBy([&] { machine().print("text", false); }).graphics.last, -1);
}

// The cases share one machine and build on each other, so their order matters: "same CGA palette"
// changes nothing only because the case before it chose that palette.
TEST_F(ScreenChangesTest, ModeAndColourChangesRedrawEverythingOnlyWhenTheyChangeSomething) {
    struct Case {
        const char* name;
        std::function<void(Machine&)> change;
        bool everything;
    } cases[] = {
        {"mode", [](Machine& m) { m.setScreenMode(ScreenMode::Cga); }, true},
        {"CGA palette", [](Machine& m) { m.chooseCgaPalette(0, 1); }, true},
        {"same CGA palette", [](Machine& m) { m.chooseCgaPalette(0, 1); }, false},
        {"CGA background", [](Machine& m) { m.textColour(4); }, true},
        {"EGA mode", [](Machine& m) { m.setScreenMode(ScreenMode::Ega); }, true},
        {"EGA foreground only", [](Machine& m) { m.textColour(12); }, false},
        {"EGA background", [](Machine& m) { m.textColour(12, 1); }, true},
        {"same EGA background", [](Machine& m) { m.textColour(3, 1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Changes changes = changesBy([&] { c.change(machine()); });
        // Holds for both outcomes, because an empty range is 0 to -1; only the last row tells them
        // apart.
        EXPECT_EQ(changes.graphics.first, 0);
        EXPECT_EQ(changes.graphics.last, c.everything ? 199 : -1);
        EXPECT_EQ(changes.text.first, 0);
        EXPECT_EQ(changes.text.last, c.everything ? 24 : -1);
    }
}

}  // namespace
}  // namespace vex::test
