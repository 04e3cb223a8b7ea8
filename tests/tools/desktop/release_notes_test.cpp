// SPDX-License-Identifier: GPL-3.0-or-later
// NEWS.md read into releases, and written as the package's changelog and the metainfo's
// releases; the project's own NEWS.md must read and name the project's version.
#include "tools/desktop/release_notes.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/common/prefs/version.h"
#include "support/scratch_dir.h"

namespace vex::tools {
namespace {

// Feeds short Markdown texts to parseReleaseNotes and compares the releases, the error messages
// and the two renderings with exact expectations. One sample serves three tests, so a change to it
// alters the expected change list, changelog and XML together. It has a bullet above the first
// heading, a heading without a date, a change that runs over two lines, code quotes and characters
// that XML reserves. The last test reads the source tree's own NEWS.md instead.
constexpr const char* kNews =
    "# Release notes\n"
    "\n"
    "Some words, and a list that is no release's:\n"
    "- not a change\n"
    "\n"
    "## Not released yet\n"
    "\n"
    "- waits for the next heading\n"
    "\n"
    "## 2.1 (2024-03-01)\n"
    "\n"
    "- The `--scale` option & <fullscreen>, on a line that goes\n"
    "  on below it.\n"
    "- A second change.\n"
    "\n"
    "## 2.0 (2023-12-31)\n"
    "- The first.\n";

TEST(ReleaseNotes, ReleasesNewestFirstWithTheirChanges) {
    std::string error;
    const auto releases = parseReleaseNotes(kNews, error);
    // Stops the test when nothing was parsed, since the lines below dereference the optional.
    ASSERT_TRUE(releases) << error;
    ASSERT_EQ(releases->size(), 2u);
    EXPECT_EQ((*releases)[0].version, "2.1");
    EXPECT_EQ((*releases)[0].date, "2024-03-01");
    // The backquotes are gone and the continuation is joined by one space, yet & and < stay raw:
    // escaping belongs to the XML writer, not to the parser.
    EXPECT_EQ((*releases)[0].changes,
              (std::vector<std::string>{
                  "The --scale option & <fullscreen>, on a line that goes on below it.",
                  "A second change."}));
    EXPECT_EQ((*releases)[1].version, "2.0");
    EXPECT_EQ((*releases)[1].changes, std::vector<std::string>{"The first."});
}

TEST(ReleaseNotes, AMalformedFileNamesItsLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"## 1.0 (2024-02-30)\n", "NEWS.md:1: '2024-02-30' is not a day as YYYY-MM-DD"},
        {"\n## 1.0 (24-02-01)\n", "NEWS.md:2: '24-02-01' is not a day as YYYY-MM-DD"},
        {"## one zero (2024-02-01)\n", "NEWS.md:1: a release heading is '## VERSION (YYYY-MM-DD)'"},
        {"## Not released yet\n- a change\n",
         "NEWS.md: no release heading '## VERSION (YYYY-MM-DD)'"},
        {"", "NEWS.md: no release heading '## VERSION (YYYY-MM-DD)'"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseReleaseNotes(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    ASSERT_TRUE(parseReleaseNotes("## 1.0 (2024-02-29)\n", error)) << "a leap day: " << error;
}

TEST(ReleaseNotes, ChangelogAsDpkgReadsIt) {
    std::string error;
    const auto releases = parseReleaseNotes(kNews, error);
    ASSERT_TRUE(releases) << error;
    // The weekdays are worked out from the dates, and the blank line between entries is absent
    // before the first.
    EXPECT_EQ(debianChangelog(*releases, "A Packager <p@example.org>"),
              "vexaron (2.1) unstable; urgency=medium\n"
              "\n"
              "  * The --scale option & <fullscreen>, on a line that goes on below it.\n"
              "  * A second change.\n"
              "\n"
              " -- A Packager <p@example.org>  Fri, 01 Mar 2024 00:00:00 +0000\n"
              "\n"
              "vexaron (2.0) unstable; urgency=medium\n"
              "\n"
              "  * The first.\n"
              "\n"
              " -- A Packager <p@example.org>  Sun, 31 Dec 2023 00:00:00 +0000\n");
    // A long change is wrapped within 78 columns at spaces.
    const std::string long_change(40, 'a');
    // The prefix and the first word take 4 + 40 = 44 columns; a space and the second word would
    // make 85, over 78, so that word moves to an indented line.
    const std::string text =
        debianChangelog({{"1", "2024-01-01", {long_change + " " + long_change}}}, "P <p@q>");
    EXPECT_NE(text.find("  * " + long_change + "\n    " + long_change + "\n"), std::string::npos)
        << text;
}

TEST(ReleaseNotes, MetainfoReleasesAreEscapedXml) {
    std::string error;
    const auto releases = parseReleaseNotes(kNews, error);
    ASSERT_TRUE(releases) << error;
    const std::string xml = metainfoReleases(*releases);
    // Searching backwards from position 0 can match only there, so this tests how the text begins.
    EXPECT_EQ(xml.rfind("    <release version=\"2.1\" date=\"2024-03-01\">\n", 0), 0u) << xml;
    EXPECT_NE(xml.find("<li>The --scale option &amp; &lt;fullscreen&gt;, on a line that goes on "
                       "below it.</li>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<release version=\"2.0\" date=\"2023-12-31\">"), std::string::npos);
}

TEST(ReleaseNotes, TheProjectsNewsNamesItsVersion) {
    std::string error;
    const auto releases =
        parseReleaseNotes(test::readFile(std::string(VEX_SOURCE_DIR) + "/NEWS.md"), error);
    ASSERT_TRUE(releases) << error;
    EXPECT_EQ(releases->front().version, hosts::kVersion);
    // A heading without bullets parses without an error, so the loop has to look for it here.
    for (const Release& release : *releases)
        EXPECT_FALSE(release.changes.empty()) << release.version << " brought nothing";
}

}  // namespace
}  // namespace vex::tools
