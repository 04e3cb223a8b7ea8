/*
 * Declares free functions that return nothing, so callers get no failure result.
 */
#pragma once

namespace vex {

void applyHardwareProfile();
void delaySeconds(float seconds);
void loadSpriteSet(int adapter);
void buildShapeImages();

}  // namespace vex
