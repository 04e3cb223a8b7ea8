// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/prefs/pref_table.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

namespace vex::hosts {

namespace {

// Holds the table that ties each preference key to a WindowSettings field, and the generic code
// that reads, writes, parses, prints and steps a value by its row alone. On, off, numbers and
// choices travel as an int: parsePrefValue turns text into one, setPrefValue stores it, prefValue
// reads it back and prefText writes it out. Texts take a separate path through prefString and
// textPrefAllowed. The names of a choice stand in the order of its enum, because a name's position
// is the value stored.
constexpr std::string_view kGameSpeedNames[] = {"normal", "slow", "slower", "slowest"};

using W = WindowSettings;
using K = PrefKind;

// In the options menu's order; host.conf is written in it too.
constexpr Pref kPrefs[] = {
    {.key = "window-width",
     .kind = K::Number,
     .field = &W::width,
     .low = 64,
     .high = 16384,
     .help = "window size and position",
     .together = 1},
    {.key = "window-height",
     .kind = K::Number,
     .field = &W::height,
     .low = 64,
     .high = 16384,
     .together = 1},
    {.key = "window-x",
     .kind = K::Number,
     .field = &W::x,
     .low = -32768,
     .high = 32767,
     .together = 2},
    {.key = "window-y",
     .kind = K::Number,
     .field = &W::y,
     .low = -32768,
     .high = 32767,
     .together = 2},
    {.key = "volume",
     .kind = K::Number,
     .field = &W::volume,
     .low = 0,
     .high = 100,
     .label = "Volume",
     .step = kVolumeStep,
     .unit = "%",
     .help = "volume",
     .needsSound = true},
    {.key = "mute", .kind = K::OnOff, .field = &W::mute, .label = "Mute", .help = "mute"},
    {.key = "fullscreen",
     .kind = K::OnOff,
     .field = &W::fullscreen,
     .label = "Fullscreen",
     .help = "fullscreen"},
    {.key = "scaling",
     .kind = K::Choice,
     .field = &W::scaling,
     .names = kScalingModeNames,
     .label = "Scaling",
     .help = "scaling"},
    {.key = "crt", .kind = K::OnOff, .field = &W::crt, .label = "CRT look", .help = "the CRT look"},
    {.key = "mouse", .kind = K::OnOff, .field = &W::mouse, .label = "Mouse", .help = "mouse"},
    {.key = "pause-on-focus-loss",
     .kind = K::OnOff,
     .field = &W::pauseOnFocusLoss,
     .label = "Pause on focus loss",
     .help = "pausing on focus loss"},
    {.key = "game-speed",
     .kind = K::Choice,
     .field = &W::gameSpeed,
     .names = kGameSpeedNames,
     .label = "Game speed",
     .help = "the game speed",
     .atNextStart = true},
    {.key = "scores-server",
     .kind = K::Text,
     .field = &W::scoresServer,
     .high = 200,
     .help = "the high-score server to send games to (http://host:port)"},
    {.key = "player-name",
     .kind = K::Text,
     .field = &W::playerName,
     .high = 64,
     .help = "the name games are listed under there"},
};

// Joins the names for a message, with "or" before the last: the four game speeds give "normal,
// slow, slower or slowest", a single name stands alone and no names give "".
std::string listed(std::span<const std::string_view> names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += names[i];
    }
    return out;
}

}  // namespace

// The span views a constant array, so rows keep their addresses for the whole run;
// withPlayersChanges relies on that when it tells two rows apart by address.
std::span<const Pref> prefTable() {
    return kPrefs;
}

// Compares keys exactly, case included, and returns nullptr for an unknown key, so the caller has
// to test the result before using the row.
const Pref* findPref(std::string_view key) {
    for (const Pref& pref : kPrefs)
        if (pref.key == key) return &pref;
    return nullptr;
}

// The variant knows the field's type, so one visitor serves every row. Two texts both give nothing
// and so compare equal here: withPlayersChanges sees no change in a text and keeps the remembered
// one.
std::optional<int> prefValue(const Pref& pref, const WindowSettings& settings) {
    return std::visit(
        [&](auto member) -> std::optional<int> {
            const auto& value = settings.*member;
            using T = std::decay_t<decltype(value)>;
            // An optional goes out as it is, so the place of a window not yet placed stays absent
            // instead of turning into 0.
            if constexpr (std::is_same_v<T, std::optional<int>>)
                return value;
            else if constexpr (std::is_same_v<T, std::string>)
                return std::nullopt;
            else
                return static_cast<int>(value);
        },
        pref.field);
}

// Stores the value without checking it against low, high or the names. The range has to be kept
// before this call, as parsePrefValue does for text that it accepts. A text field is left as it
// was.
void setPrefValue(const Pref& pref, WindowSettings& settings, int value) {
    std::visit(
        [&](auto member) {
            auto& field = settings.*member;
            using T = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<T, std::optional<int>>)
                field = value;
            else if constexpr (std::is_same_v<T, std::string>)
                static_cast<void>(value);
            else if constexpr (std::is_same_v<T, bool>)
                field = value != 0;
            else
                field = static_cast<T>(value);
        },
        pref.field);
}

// Copies the member in its own type and not through an int, so texts are carried over too, and an
// absent window place can be copied as absent, which setPrefValue has no way to express.
void copyPref(const Pref& pref, WindowSettings& to, const WindowSettings& from) {
    std::visit([&](auto member) { to.*member = from.*member; }, pref.field);
}

// The type held in the variant decides here, not pref.kind. The pointer leads into the caller's
// settings, so it is good only as long as they are.
std::string* prefString(const Pref& pref, WindowSettings& settings) {
    auto member = std::get_if<std::string WindowSettings::*>(&pref.field);
    return member != nullptr ? &(settings.**member) : nullptr;
}

// The const is cast away only to share the lookup above; nothing is written, and the pointer
// handed back is const again.
const std::string* prefString(const Pref& pref, const WindowSettings& settings) {
    return prefString(pref, const_cast<WindowSettings&>(settings));
}

// Refuses control characters, line breaks and tabs among them, and DEL. Length is counted in
// bytes, so a letter of two bytes in UTF-8 uses two of the 64 for player-name. An empty text
// passes, and `problem` is written only on refusal.
bool textPrefAllowed(const Pref& pref, std::string_view text, std::string& problem) {
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there, fall
    // below 0x20 and be refused.
    const bool printable = std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (printable && text.size() <= static_cast<std::size_t>(pref.high)) return true;
    problem = std::string(pref.key) + " must be one line of at most " + std::to_string(pref.high) +
              " characters";
    return false;
}

std::string prefText(const Pref& pref, int value) {
    switch (pref.kind) {
        case PrefKind::OnOff:
            return value != 0 ? "on" : "off";
        case PrefKind::Number:
            return std::to_string(value);
        // A value outside the names falls back to the first one instead of reading past the end,
        // so a choice's row needs at least one name.
        case PrefKind::Choice:
            return value >= 0 && value < static_cast<int>(pref.names.size())
                       ? std::string(pref.names[value])
                       : std::string(pref.names.front());
        case PrefKind::Text:
            break;
    }
    return "";
}

std::optional<int> parsePrefValue(const Pref& pref, std::string_view text, std::string& problem) {
    const std::string key(pref.key);
    switch (pref.kind) {
        case PrefKind::OnOff:
            // Four spellings are taken for each state, but prefText writes only "on" and "off", so
            // a file that says "yes" reads "on" once it is written again.
            if (text == "on" || text == "yes" || text == "true" || text == "1") return 1;
            if (text == "off" || text == "no" || text == "false" || text == "0") return 0;
            problem = key + " must be on or off";
            return std::nullopt;
        case PrefKind::Number: {
            int value = 0;
            const char* end = text.data() + text.size();
            auto [at, error] = std::from_chars(text.data(), end, value);
            // All the text must be used up: "80x" parses as 80 but stops before the end and is
            // refused. Empty text and a number too big for an int come back as an error, and "101"
            // for volume fails the range.
            if (error == std::errc() && at == end && value >= pref.low && value <= pref.high)
                return value;
            problem = key + " must be a number from " + std::to_string(pref.low) + " to " +
                      std::to_string(pref.high);
            return std::nullopt;
        }
        case PrefKind::Choice:
            // The index found becomes the enum's value, so "slower" gives 2, which is
            // GameSpeed::Slower.
            for (std::size_t i = 0; i < pref.names.size(); ++i)
                if (pref.names[i] == text) return static_cast<int>(i);
            problem = key + " must be " + listed(pref.names);
            return std::nullopt;
        case PrefKind::Text:
            break;
    }
    return std::nullopt;
}

// Works out the new value and stores nothing. An on/off flips whatever the direction, and a text's
// value comes back unchanged.
int steppedPrefValue(const Pref& pref, int value, int direction) {
    switch (pref.kind) {
        case PrefKind::OnOff:
            return value != 0 ? 0 : 1;
        case PrefKind::Number: {
            // A choice steps up, and from the top back to the bottom.
            const int next = value + (direction == 0 ? 1 : direction) * pref.step;
            // Only a choice wraps; left and right stop at the ends. With volume at 100, choosing
            // gives 110 and so goes to 0, while a step right is clamped back to 100.
            if (direction == 0 && next > pref.high) return pref.low;
            return std::clamp(next, pref.low, pref.high);
        }
        case PrefKind::Choice: {
            const int count = static_cast<int>(pref.names.size());
            // Adding the count keeps the sum from going negative, as % would then give a negative
            // index. Left from the first of four speeds is (0 - 1 + 4) % 4 = 3, the last one.
            return (value + (direction == 0 ? 1 : direction) + count) % count;
        }
        case PrefKind::Text:
            break;
    }
    return value;
}

}  // namespace vex::hosts
