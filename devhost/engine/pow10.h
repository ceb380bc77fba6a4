// The powers of ten that a double holds exactly, and the one-operation
// scaling that they make correctly rounded.
#pragma once

#include <cstdint>

namespace devhost::engine {

inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kMaxExactPow10 = 22;
inline constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;

// mantissa * 10^exp10 in one multiplication or division when both operands
// are doubles exactly (mantissa at most 2^53, exp10 within 22 either way), so
// that the one operation rounds correctly; false otherwise.
inline bool exact_scaled(uint64_t mantissa, int64_t exp10, double& magnitude) {
  if (mantissa > kMaxExactMantissa || exp10 < -kMaxExactPow10 || exp10 > kMaxExactPow10) {
    return false;
  }
  const auto m = static_cast<double>(mantissa);
  magnitude = exp10 >= 0 ? m * kExactPow10[exp10] : m / kExactPow10[-exp10];
  return true;
}

}  // namespace devhost::engine
