// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vex {

void armShipTimer();
void disarmShipTimer();
void launchMysteryShip();
void serviceMysteryShip();
void hitMysteryShip();

}  // namespace vex
