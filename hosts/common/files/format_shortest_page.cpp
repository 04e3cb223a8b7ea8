// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosts/common/files/decimal_time.h"

namespace vex::hosts {

// The page plays a few tones a second, and its first visit has no bytes to spare for a table.
std::string formatShortest(float value) {
    return findShortestText(value);
}

}  // namespace vex::hosts
