// The exact decimal expansion of a double, and its rounding to a number of
// digits with ties away from zero.
#pragma once

namespace devhost::engine {

// The value 0.d1 d2 ... dn × 10^point, d1 not 0; zero has no digits.
struct ExactDecimal {
  // A double's expansion has at most 767 significant digits; its text, from
  // which they are taken, at most 1076 characters.
  static constexpr int kTextMax = 1100;
  char digits[kTextMax];
  int count = 0;
  int point = 0;
};

// As ExactDecimal, with few enough digits for any width we render.
struct RoundedDecimal {
  static constexpr int kMax = 72;
  char digits[kMax];
  int count = 0;
  int point = 0;

  // The digit at index i; digits past the end are zeros.
  [[nodiscard]] char at(int i) const { return i >= 0 && i < count ? digits[i] : '0'; }
};

// The expansion of a, which must be finite and not negative.
void exact_decimal(double a, ExactDecimal& out);

// x cut to its first keep digits (at most RoundedDecimal::kMax; fewer when x
// has fewer), rounded up when the first digit cut is 5 or more; zero when
// keep is negative. As the expansion
// is exact, a 5 followed by nothing is a value exactly halfway, which this
// rounds away from zero.
RoundedDecimal round_decimal(const ExactDecimal& x, int keep);

}  // namespace devhost::engine
