// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/prefs/host_prefs.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "hosts/common/files/config_paths.h"
#include "hosts/common/files/host_files.h"
#include "hosts/common/prefs/pref_table.h"

namespace vex::hosts {

namespace {

// Translates between the text of host.conf and HostPrefs, and loads and saves that file. Loading
// runs from readRegularFile to parseHostPrefs, saving from serialiseHostPrefs to replaceFile. Both
// directions use the same preference and action tables, and keys found in neither travel through
// `unknown`, so a rewrite keeps them. Comments, blank lines and refused lines are not carried
// over.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

constexpr std::string_view kBindPrefix = "bind-";
// This prefix begins with the other one, so it has to be tried first: bind-pad-fire would
// otherwise be looked up as an action called pad-fire.
constexpr std::string_view kPadBindPrefix = "bind-pad-";

// The action a `bind-` line of `prefix` names, if it names one.
std::optional<Action> boundAction(const std::string& key, std::string_view prefix) {
    if (!key.starts_with(prefix)) return std::nullopt;
    return actionFromName(std::string_view(key).substr(prefix.size()));
}

}  // namespace

std::string defaultHostPrefsPath() {
    auto directory = configDirectory();
    return directory ? *directory + "/host.conf" : "";
}

HostPrefs parseHostPrefs(const std::string& text, std::vector<std::string>& problems) {
    HostPrefs prefs;
    // The bindings are weighed all at once, after the other lines: each problem keeps its line
    // number, so that they are told in the file's order.
    std::vector<std::pair<int, std::string>> found;
    // The two vectors grow together: bindAll reports a refused line by its index, and
    // numbers[index] turns that back into its line in the file.
    struct Lines {
        std::vector<KeyBindings::Line> lines;
        std::vector<int> numbers;
    } keyLines, padLines;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // The trim also takes a carriage return, so a file with CRLF line ends reads the same.
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#') continue;
        // The first = divides the line, so a value may contain more of them: "a = b=c" gives the
        // key a and the value b=c.
        const std::size_t equals = content.find('=');
        const std::string key =
            equals == std::string::npos ? "" : trimmed(content.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? "" : trimmed(content.substr(equals + 1));
        auto bad = [&](const char* what) { found.emplace_back(lineNumber, what); };
        // Reached without any = and also for a line such as "= 5", whose key is empty.
        if (key.empty()) {
            bad("not a 'key = value' line");
        } else if (const Pref* pref = findPref(key)) {
            std::string problem;
            // This `text` is the setting's own field and hides the parameter of the same name.
            // Nothing is stored before the value has passed, so a bad line leaves what held before
            // it, and of two good lines for one key the later wins.
            if (std::string* text = prefString(*pref, prefs.window)) {
                if (textPrefAllowed(*pref, value, problem))
                    *text = value;
                else
                    bad(problem.c_str());
            } else if (auto parsed = parsePrefValue(*pref, value, problem))
                setPrefValue(*pref, prefs.window, *parsed);
            else
                bad(problem.c_str());
        } else if (auto padAction = boundAction(key, kPadBindPrefix)) {
            padLines.lines.push_back({*padAction, value});
            padLines.numbers.push_back(lineNumber);
        } else if (auto keyAction = boundAction(key, kBindPrefix)) {
            keyLines.lines.push_back({*keyAction, value});
            keyLines.numbers.push_back(lineNumber);
        } else {
            // A bind- line whose action has no known name ends here too, without a warning.
            prefs.unknown.emplace_back(key, value);
        }
    }
    auto tell = [&](const Lines& lines, std::string_view prefix, const auto& refused) {
        for (const auto& [index, error] : refused)
            found.emplace_back(lines.numbers[index],
                               std::string(prefix) +
                                   std::string(actionInfo(lines.lines[index].action).name) + ": " +
                                   error + ", keeping its default");
    };
    tell(keyLines, kBindPrefix, prefs.window.keys.bindAll(keyLines.lines));
    tell(padLines, kPadBindPrefix, prefs.window.pad.bindAll(padLines.lines));
    // Binding problems were added last: 5, 9 and then 3 come out as 3, 5, 9. The stable sort keeps
    // problems of one line in the order they were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, what] : found) problems.push_back(std::to_string(line) + ": " + what);
    return prefs;
}

std::string serialiseHostPrefs(const HostPrefs& prefs) {
    std::string out = "# VEXARON window preferences (rewritten when the game ends)\n";
    auto put = [&](const std::string& key, const std::string& value) {
        out += key + " = " + value + "\n";
    };
    for (const Pref& pref : prefTable()) {
        if (const std::string* text = prefString(pref, prefs.window)) {
            // An empty text setting gets no line at all.
            if (!text->empty()) put(std::string(pref.key), *text);
        } else if (auto value = prefValue(pref, prefs.window)) {
            put(std::string(pref.key), prefText(pref, *value));
        }
    }
    for (const ActionInfo& info : actionTable())
        put(std::string(kBindPrefix) + std::string(info.name), prefs.window.keys.text(info.action));
    for (const ActionInfo& info : actionTable())
        put(std::string(kPadBindPrefix) + std::string(info.name),
            prefs.window.pad.text(info.action));
    // Written in the order they were read, repeated keys included, since the list never merges
    // them.
    for (const auto& [key, value] : prefs.unknown) put(key, value);
    return out;
}

LoadedHostPrefs loadHostPrefs(const std::string& path) {
    LoadedHostPrefs loaded;
    std::string text, problem;
    switch (readRegularFile(path, kHostPrefsMaxBytes, text, problem)) {
        case ReadOutcome::Missing:
            // No file is no problem: the defaults hold, nothing is warned of, and mayReplace stays
            // true so that a save can create it.
            return loaded;
        case ReadOutcome::Refused:
            loaded.mayReplace = false;
            loaded.warnings.push_back(path + ": " + problem +
                                      "; using the default window and not saving it");
            return loaded;
        case ReadOutcome::Read:
            break;
    }
    std::vector<std::string> problems;
    loaded.prefs = parseHostPrefs(text, problems);
    // A few lines tell what is wrong; a file of nothing but bad lines is not worth a page.
    constexpr std::size_t kShown = 3;
    // With five problems, the first three are shown and the line after them counts 2 more.
    for (std::size_t i = 0; i < problems.size() && i < kShown; ++i)
        loaded.warnings.push_back(path + ":" + problems[i] + " (line skipped)");
    if (problems.size() > kShown)
        loaded.warnings.push_back(path + ": " + std::to_string(problems.size() - kShown) +
                                  " more bad lines skipped");
    return loaded;
}

bool saveHostPrefs(const std::string& path, const HostPrefs& prefs, std::string& error) {
    const std::filesystem::path where(path);
    // A bare file name has no parent folder to make, and an empty `problem` lets the save go on.
    std::string problem =
        where.has_parent_path() ? makeOwnFolder(where.parent_path().string()) : std::string();
    // A folder that could not be made stops the save before replaceFile runs; `problem` holds the
    // reason from whichever step failed.
    if (!problem.empty() || !replaceFile(path, serialiseHostPrefs(prefs), problem)) {
        error = path + ": cannot save the window preferences: " + problem;
        return false;
    }
    return true;
}

}  // namespace vex::hosts
