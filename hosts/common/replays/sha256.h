// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vex::hosts {

// SHA-256 (FIPS 180-4), fed in pieces: the digests of a replay's screen and of hours of tones,
// which are never held whole; in every build.
class Sha256 {
  public:
    Sha256();
    void add(std::string_view bytes);
    // The digest of everything added so far, as 64 lower-case hex digits; adding may go on.
    std::string hex() const;

  private:
    void block(const std::uint8_t* bytes);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingLength_ = 0;
    std::uint64_t length_ = 0;
};

std::string sha256Hex(std::string_view bytes);

}  // namespace vex::hosts
