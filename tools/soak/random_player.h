// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace vex::soak {

// An input script for `duration_s` of game time from a seeded random player: it leaves the
// title screen, then keeps cycling through attract screens left alone (so the demo game
// runs), and one- and two-player games started by key or mouse and played with random keys
// and mouse. It never sends Esc, which would end the program on the attract screen.
std::string randomPlayerScript(std::uint64_t seed, double duration_s);

}  // namespace vex::soak
