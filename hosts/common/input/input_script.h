// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace vex::hosts {

// One timed line of an input script.
struct ScriptEvent {
    enum class Kind { Key, MouseMove, MouseButton, Screenshot, Dump, Quit };

    platform::GameTime time = 0;
    Kind kind = Kind::Key;
    platform::KeyEvent key{};                                    // Key
    int dx = 0, dy = 0;                                          // MouseMove
    platform::MouseButton button = platform::MouseButton::Left;  // MouseButton
    bool down = false;                                           // MouseButton
    std::string file;                                            // Screenshot, Dump
    bool crt = false;                                            // Screenshot: the CRT look
};

// A script checked whole and kept as its text: its events are read from it one at a time,
// so that it costs little more than its size, however long.
struct InputScript {
    std::optional<int> clockStart;  // from a "clock HH:MM:SS" line

    // The events in delivery order, a tap split into its press and its release (which may
    // come after later lines).
    class Reader {
      public:
        // The next event; false at the end.
        bool next(ScriptEvent& event);
        // When the next event is due; nothing at the end.
        std::optional<platform::GameTime> nextTime();

      private:
        friend struct InputScript;
        struct Release {
            platform::GameTime time;
            platform::KeyEvent key;
        };
        void readAhead();

        std::shared_ptr<const std::string> text_;
        std::shared_ptr<const std::vector<ScriptEvent>> events_;  // or these, made elsewhere
        std::size_t position_ = 0;                                // in the text, or in the events
        platform::GameTime lastTime_ = 0;
        std::optional<ScriptEvent> ahead_;  // the first event of the next line
        std::deque<Release> releases_;      // of taps already read, in time order
    };
    Reader reader() const;
    // Every event at once, for a short script.
    std::vector<ScriptEvent> events() const;
    // A script of events made by the program, not read from a text.
    static InputScript ofEvents(std::vector<ScriptEvent> events, std::optional<int> clockStart);

  private:
    friend std::optional<InputScript> parseInputScript(std::string text,
                                                       const std::string& fileName,
                                                       std::string& error);
    std::shared_ptr<const std::string> text_;
    std::shared_ptr<const std::vector<ScriptEvent>> events_;
};

constexpr std::size_t kLargestScript = std::size_t{256} << 20;
constexpr platform::GameTime kTapHold = 50 * platform::kNanosPerMilli;

// Parses a whole script. On a bad line returns nothing and sets `error` to
// "FILE:LINE: problem".
std::optional<InputScript> parseInputScript(std::string text, const std::string& fileName,
                                            std::string& error);
std::optional<InputScript> loadInputScript(const std::string& path, std::string& error);
// A script file's text, up to `largest` bytes; nothing and `error` when it cannot be read.
std::optional<std::string> readScriptText(const std::string& path, std::string& error,
                                          std::size_t largest = kLargestScript);

// The script line of one event (no line end).
std::string formatScriptEvent(const ScriptEvent& event);

}  // namespace vex::hosts
