// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vex::test {

// Environment variables set for one test; what was there before comes back at the end.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    // A copy would hold the same saved values and put them back a second time, over whatever was
    // set in between.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        // Newest first, so that a name set twice ends at its oldest value: with A unset, setting
        // "1" and then "2" saves unset and "1", and undoing gives "1", then unset.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) put(it->first, it->second);
    }

    // nullptr unsets.
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        // Copied before put(), since setenv may invalidate getenv's pointer. nullopt means unset,
        // which is not the same as empty.
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        put(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }

  private:
    static void put(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vex::test
