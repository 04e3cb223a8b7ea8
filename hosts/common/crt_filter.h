#pragma once

#include <cstdint>
#include <vector>

#include "hosts/common/frame_scaler.h"

namespace vex::hosts {

// The look of a CRT monitor over the scaled picture, in the output's own pixels: each source
// line a scanline, brightest at its middle, and a soft three-colour shadow mask across. The
// weights are worked out once per size, one per output row and three per output column, so
// a row costs three multiplications a pixel.
class CrtFilter {
  public:
    // For a picture at `picture` showing `sourceLines` lines.
    void configure(const PixelRect& picture, int sourceLines);
    bool configuredFor(const PixelRect& picture, int sourceLines) const;
    // Output row y, whole (only its pixels inside the picture change).
    void apply(std::uint32_t* row, int y) const;

  private:
    PixelRect picture_;
    int sourceLines_ = 0;
    std::vector<std::uint32_t> rows_;     // per picture row, in 256ths
    std::vector<std::uint32_t> columns_;  // per picture column: red, green, blue in 256ths
};

}  // namespace vex::hosts
