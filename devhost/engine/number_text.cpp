#include "devhost/engine/number_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace devhost::engine {
namespace {

constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPow10 = 22;

// a (not negative) times 10^d rounded to an integer as printf rounds, for
// results below 2^52. The product p is inexact, but p plus its rounding error
// err (found with a fused multiply-add) is exact, and err is too small to
// matter except when p lies exactly halfway between two integers.
bool round_scaled(double a, int d, uint64_t& rounded) {
  if (d > kMaxExactPow10) return false;
  const double scale = kExactPow10[d];
  const double p = a * scale;
  if (!(p < 0x1p52)) return false;
  const double err = std::fma(a, scale, -p);
  // Adding and taking away 2^52 rounds p (below 2^52) to an integer, ties to even.
  double n = (p + 0x1p52) - 0x1p52;
  const double frac = p - n;
  if (frac == 0.5 && err > 0) {
    n += 1;
  } else if (frac == -0.5 && err < 0) {
    n -= 1;
  }
  rounded = static_cast<uint64_t>(n);
  return true;
}

constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Decimal digits of value, written backwards ending at end, two at a time;
// returns the count.
int digits_before(uint64_t value, char* end) {
  char* p = end;
  while (value >= 100) {
    p -= 2;
    memcpy(p, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (value >= 10) {
    p -= 2;
    memcpy(p, &kDigitPairs[2 * value], 2);
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return static_cast<int>(end - p);
}

int fixed_from_integer(bool negative, uint64_t rounded, int d, int w, char* buf) {
  char digits[24];
  char* const end = digits + sizeof digits;
  int count = digits_before(rounded, end);
  while (count < d + 1) end[-++count] = '0';
  const bool sign = negative && rounded != 0;
  const int len = sign + count + (d > 0);
  if (len > w) return -1;
  char* out = buf;
  if (sign) *out++ = '-';
  const int whole = count - d;
  memcpy(out, end - count, static_cast<size_t>(whole));
  out += whole;
  if (d > 0) {
    *out++ = '.';
    memcpy(out, end - d, static_cast<size_t>(d));
  }
  return len;
}

bool all_zero_digits(const char* text) {
  for (; *text; ++text) {
    if (*text >= '1' && *text <= '9') return false;
  }
  return true;
}

}  // namespace

int fixed_text(double v, int d, int w, char* buf) {
  const bool negative = std::signbit(v);
  const double a = std::fabs(v);
  uint64_t rounded = 0;
  if (round_scaled(a, d, rounded)) return fixed_from_integer(negative, rounded, d, w, buf);
  // Beyond 10^33 the integer digits alone overflow any width we render.
  if (!(a < 1e33)) return -1;
  char text[kNumberTextMax];
  const int n = snprintf(text, sizeof text, "%.*f", d, a);
  const bool sign = negative && !all_zero_digits(text);
  if (n < 0 || sign + n > w) return -1;
  if (sign) *buf++ = '-';
  memcpy(buf, text, static_cast<size_t>(n));
  return sign + n;
}

int sci_text(double v, int w, int want, bool reserve_sign, char* buf) {
  const bool negative = std::signbit(v) && v != 0;
  const double a = std::fabs(v);
  const int room = w - (negative || reserve_sign ? 1 : 0);
  // D.ddd followed by E+XX takes 6 characters besides the decimals; a
  // three-digit exponent takes one more, found by trying.
  int decimals = room - 6;
  if (want > 0 && want < decimals) decimals = want;
  if (decimals < 0) decimals = 0;
  for (; decimals >= 0; --decimals) {
    char text[kNumberTextMax];
    const int n = snprintf(text, sizeof text, "%.*E", decimals, a);
    if (n < 0 || n > room) continue;
    if (negative) *buf++ = '-';
    memcpy(buf, text, static_cast<size_t>(n));
    return negative + n;
  }
  return -1;
}

}  // namespace devhost::engine
