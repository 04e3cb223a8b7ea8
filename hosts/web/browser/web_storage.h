// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vex::hosts {

// The run's settings file lives in the page's memory; the page keeps its record in local
// storage under "vexaron.dat".
class StoredSettings {
  public:
    static constexpr const char* kPath = "/settings/vexaron.dat";

    // Before a run: the stored record becomes the file (a damaged one is left out, with a
    // warning on the console, and the game starts fresh).
    void prepare();
    // The file's record into the storage when the game changed it.
    void save();

  private:
    std::string saved_;
};

}  // namespace vex::hosts
