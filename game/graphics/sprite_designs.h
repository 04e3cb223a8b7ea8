// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/sprite_image.h"

namespace vex {

struct LetterColour {
    char letter;
    std::uint8_t colour;
};

// One stored design in the three adapters' versions: rows of text, one character a pixel.
struct SpriteDesign {
    std::vector<const char*> cgaRows;
    std::vector<const char*> egaRows;
    std::vector<const char*> vgaRows;
    std::vector<LetterColour> vgaLetters;
};

extern const SpriteDesign kAlien10ADesign, kAlien10BDesign, kAlien20ADesign, kAlien20BDesign,
    kAlien30ADesign, kAlien30BDesign, kBaseImageDesign, kShieldImageDesign, kMysteryShipImageDesign;

// The design's image for adapter 0 (CGA), 1 (EGA) or 2 (VGA), packed in that adapter's format.
platform::SpriteImage packDesign(const SpriteDesign& design, int adapter);

}  // namespace vex
