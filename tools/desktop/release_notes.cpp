// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/desktop/release_notes.h"

#include <cstdio>

namespace vex::tools {

namespace {

// Reads release notes line by line into Release records and renders them as a Debian changelog or
// as AppStream XML. The parser keeps two flags: `inRelease` tells whether a bullet belongs to the
// last release, `inChange` whether an indented line continues the last change. Dates are checked
// as headings are read, and the changelog's weekday calculation relies on that. Backquotes go
// during parsing, while XML escaping waits for the XML writer because the changelog needs the raw
// characters.
bool isDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(int year, int month, int day) {
    // The year is counted from March, which puts a leap day at its very end; January and February
    // belong to the year before.
    year -= month <= 2;
    // An era is 400 years and has 146097 days. Subtracting 399 makes the division round down for
    // negative years.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // March counts as month 0, and 153 is the length of five months from there: 1 March gives 0
    // and 1 April gives 31.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The constant moves day 0 to 1970-01-01. That date is era 4, year 369, day 306, so 584388 +
    // 135080 - 719468 = 0.
    return static_cast<long>(era) * 146097 + dayOfEra - 719468;
}

// YYYY-MM-DD of a real day.
bool validDate(const std::string& date, int& year, int& month, int& day) {
    // Fixed length and digits are settled first, so the std::stoi calls below meet two or four
    // digits and cannot throw.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' ||
        !isDigits(std::string_view(date).substr(0, 4)) ||
        !isDigits(std::string_view(date).substr(5, 2)) ||
        !isDigits(std::string_view(date).substr(8, 2)))
        return false;
    year = std::stoi(date.substr(0, 4));
    month = std::stoi(date.substr(5, 2));
    day = std::stoi(date.substr(8, 2));
    if (month < 1 || month > 12 || day < 1) return false;
    // The month's length is the distance between its first day and the next month's; December has
    // to step into the next year. For February 2024 this gives 29.
    const int next =
        month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
    return day <= next - daysFromCivil(year, month, 1);
}

// "Thu, 24 Dec 2026 00:00:00 +0000", as dpkg wants the signer's line.
std::string rfc2822Midnight(const std::string& date) {
    // Starts with Thursday because day 0, 1970-01-01, was one.
    static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int year = 0, month = 0, day = 0;
    // Called for the three numbers; the result is not looked at, so `date` must already have
    // passed this check, as it has in parsed releases.
    validDate(date, year, month, day);
    const long days = daysFromCivil(year, month, day);
    char out[40];
    // The second modulo keeps the index from 0 to 6 for days before 1970 too: -1 becomes 6, a
    // Wednesday.
    std::snprintf(out, sizeof out, "%s, %02d %s %04d 00:00:00 +0000", kDays[((days % 7) + 7) % 7],
                  day, kMonths[month - 1], year);
    return out;
}

// Markdown's code quotes mean nothing in a changelog or a store's page.
std::string plainText(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '`') out += c;
    return out;
}

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again.
std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// `text` broken at spaces into lines of at most `width` after their prefixes.
std::string wrapped(const std::string& text, const std::string& first, const std::string& more,
                    std::size_t width) {
    std::string out, line = first;
    std::size_t at = 0;
    // True while `line` holds no more than its prefix. The next word then gets no space before it
    // and is placed even if it is longer than the width.
    bool empty = true;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // Two spaces in a row give an empty word, so runs of spaces shrink to one.
        if (word.empty()) continue;
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = more;
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    return out + line + "\n";
}

}  // namespace

std::optional<std::vector<Release>> parseReleaseNotes(std::string_view text, std::string& error) {
    std::vector<Release> releases;
    bool inRelease = false, inChange = false;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        // Drops the carriage return of CRLF text, which would otherwise hide the closing
        // parenthesis of a heading.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fail = [&](const std::string& what) {
            error = "NEWS.md:" + std::to_string(number) + ": " + what;
            return std::nullopt;
        };
        if (line.rfind("## ", 0) == 0) {
            inChange = false;
            const std::size_t open = line.find(" (");
            // A heading without a parenthesised end is no error: it switches collecting off until
            // the next release heading.
            inRelease = open != std::string::npos && line.back() == ')';
            if (!inRelease) continue;
            // For "## 2.1 (2024-03-01)" `open` is 6 and the length 19, so the version is 3
            // characters from 3 and the date 10 from 8.
            Release release{
                line.substr(3, open - 3), line.substr(open + 2, line.size() - open - 3), {}};
            int year = 0, month = 0, day = 0;
            if (release.version.empty() || release.version.find(' ') != std::string::npos)
                return fail("a release heading is '## VERSION (YYYY-MM-DD)'");
            if (!validDate(release.date, year, month, day))
                return fail("'" + release.date + "' is not a day as YYYY-MM-DD");
            releases.push_back(release);
        } else if (line.rfind("- ", 0) == 0) {
            // The words above the first heading and what is not released yet are no release's.
            if (!inRelease) continue;
            releases.back().changes.push_back(plainText(line.substr(2)));
            inChange = true;
        } else if (line.rfind("  ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos) {
            // The flag is off after a heading, a blank line or a skipped bullet, so there may be
            // no change to append to.
            if (!inChange) continue;
            releases.back().changes.back() +=
                " " + plainText(std::string_view(line).substr(line.find_first_not_of(' ')));
        } else {
            // A line of spaces alone lands here too and ends the change like an empty one.
            inChange = false;
        }
    }
    if (releases.empty()) {
        error = "NEWS.md: no release heading '## VERSION (YYYY-MM-DD)'";
        return std::nullopt;
    }
    return releases;
}

std::string debianChangelog(const std::vector<Release>& releases, const std::string& maintainer) {
    std::string out;
    for (const Release& release : releases) {
        if (!out.empty()) out += "\n";
        out += "vexaron (" + release.version + ") unstable; urgency=medium\n\n";
        for (const std::string& change : release.changes)
            out += wrapped(change, "  * ", "    ", 78);
        // The changelog format wants one space before the dashes and two between the maintainer
        // and the date.
        out += "\n -- " + maintainer + "  " + rfc2822Midnight(release.date) + "\n";
    }
    return out;
}

std::string metainfoReleases(const std::vector<Release>& releases) {
    std::string out;
    for (const Release& release : releases) {
        // The date goes in unescaped, as a parsed one consists of digits and dashes.
        out += "    <release version=\"" + xmlEscaped(release.version) + "\" date=\"" +
               release.date + "\">\n      <description>\n        <ul>\n";
        for (const std::string& change : release.changes)
            out += "          <li>" + xmlEscaped(change) + "</li>\n";
        out += "        </ul>\n      </description>\n    </release>\n";
    }
    return out;
}

}  // namespace vex::tools
