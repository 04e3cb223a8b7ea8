#pragma once

namespace vex {

void armShipTimer();
void disarmShipTimer();
void launchMysteryShip();
void serviceMysteryShip();
void hitMysteryShip();

}  // namespace vex
