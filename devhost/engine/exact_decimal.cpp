#include "devhost/engine/exact_decimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace devhost::engine {
namespace {

// The number of decimals that write a (finite, above 0) exactly: a is
// m × 2^e with m odd, and 2^-n has exactly n decimals.
int exact_decimals(double a) {
  int k = 0;
  const double f = std::frexp(a, &k);  // a = f × 2^k, f in [0.5, 1)
  const auto m = static_cast<uint64_t>(std::ldexp(f, 53));
  const int e = k - 53 + std::countr_zero(m);
  return e < 0 ? -e : 0;
}

}  // namespace

void exact_decimal(double a, ExactDecimal& out) {
  out.count = 0;
  out.point = 0;
  if (a == 0) return;
  // printf writes every digit exactly when asked for no more decimals than
  // the value has, so nothing is rounded here.
  char text[ExactDecimal::kTextMax];
  const int n = snprintf(text, sizeof text, "%.*f", exact_decimals(a), a);
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return;
  bool after_point = false;
  for (int i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (out.count == 0 && c == '0') {
      if (after_point) --out.point;
      continue;
    }
    out.digits[out.count++] = c;
    if (!after_point) ++out.point;
  }
}

RoundedDecimal round_decimal(const ExactDecimal& x, int keep) {
  RoundedDecimal r;
  r.point = x.point;
  // Digits wanted only beyond the first leave nothing to round: zero.
  if (keep < 0) return r;
  keep = std::min(keep, RoundedDecimal::kMax);
  r.count = std::min(keep, x.count);
  memcpy(r.digits, x.digits, static_cast<size_t>(r.count));
  if (keep >= x.count || x.digits[keep] < '5') return r;
  int i = r.count - 1;
  for (; i >= 0 && r.digits[i] == '9'; --i) r.digits[i] = '0';
  if (i >= 0) {
    ++r.digits[i];
    return r;
  }
  // All nines, or nothing kept: the carry makes a new leading 1.
  r.digits[0] = '1';
  r.count = 1;
  ++r.point;
  return r;
}

}  // namespace devhost::engine
