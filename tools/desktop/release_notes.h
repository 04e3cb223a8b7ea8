// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::tools {

struct Release {
    std::string version;
    std::string date;                  // YYYY-MM-DD
    std::vector<std::string> changes;  // each on one line, as written in NEWS.md
};

// The releases of NEWS.md, newest first: each `## VERSION (YYYY-MM-DD)` heading, and each `- `
// line under it with the indented lines that go on from it. The words above the first heading,
// other headings (changes not released yet) and their lines are left out. Nothing, with `error`
// naming the line, for a release heading with a bad version or date, or when there is no
// release at all.
std::optional<std::vector<Release>> parseReleaseNotes(std::string_view text, std::string& error);

// The Debian changelog of those releases, with `maintainer` ("Name <address>") as each entry's
// signer and the release day at midnight UTC as its time.
std::string debianChangelog(const std::vector<Release>& releases, const std::string& maintainer);

// The AppStream <release> elements, indented for a <releases> element at two spaces.
std::string metainfoReleases(const std::vector<Release>& releases);

}  // namespace vex::tools
