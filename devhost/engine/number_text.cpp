#include "devhost/engine/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devhost/engine/blanks.h"
#include "devhost/engine/exact_decimal.h"
#include "devhost/engine/pow10.h"

namespace devhost::engine {
namespace {

// a (not negative) times 10^d, d at most 22, held exactly as p + err: p is
// the double nearest the product and err, found with a fused multiply-add,
// its rounding error.
struct Scaled {
  double p;
  double err;
};

Scaled scale(double a, int d) {
  const double factor = kExactPow10[d];
  const double p = a * factor;
  return {p, std::fma(a, factor, -p)};
}

// Whether the exact product lies below n, a double.
bool below(const Scaled& s, double n) { return s.p < n || (s.p == n && s.err < 0); }

// The product rounded to an integer, halves away from zero, for p below
// 2^52. Every n + 0.5 below 2^52 is a double, so p lies on the same side of
// each half as the exact product, or on it only when the product is there
// too; err then tells on which side that is.
uint64_t round_half_up(const Scaled& s) {
  const auto whole = static_cast<uint64_t>(s.p);
  const double frac = s.p - static_cast<double>(whole);
  const bool up = frac > 0.5 || (frac == 0.5 && s.err >= 0);
  return whole + (up ? 1 : 0);
}

// a (not negative) times 10^d rounded to an integer, halves away from zero,
// for results below 2^52.
bool round_scaled(double a, int d, uint64_t& rounded) {
  if (d > kMaxExactPow10) return false;
  const Scaled s = scale(a, d);
  if (!(s.p < 0x1p52)) return false;
  rounded = round_half_up(s);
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

constexpr auto kPow10Integers = [] {
  std::array<uint64_t, 20> powers{};
  uint64_t p = 1;
  for (uint64_t& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// How many decimal digits value has (0 for 0): the bit length gives the
// count or one more, and one comparison tells which.
int digit_count(uint64_t value) {
  const int estimate =
      static_cast<int>(std::bit_width(value | 1)) * 1233 >> 12;  // 1233 / 4096 ~ log10(2)
  return estimate + 1 - (value < kPow10Integers[static_cast<size_t>(estimate)] ? 1 : 0);
}

// The text of rounded / 10^d with d decimals: its length, and the text
// written backwards ending at end. Decimals come first, two digits at a
// time, then the whole part ("0" when there is none) and the sign.
struct FixedText {
  bool sign;
  uint64_t rounded;
  int d;

  [[nodiscard]] int length() const {
    return sign + std::max(digit_count(rounded), d + 1) + (d > 0 ? 1 : 0);
  }

  void write_before(char* end) const {
    char* p = end;
    uint64_t rest = rounded;
    if (d > 0) {
      int k = d;
      for (; k >= 2; k -= 2, rest /= 100) {
        p -= 2;
        memcpy(p, &kDigitPairs[2 * (rest % 100)], 2);
      }
      if (k == 1) {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
      }
      *--p = '.';
    }
    p -= digits_before(rest, p);
    if (sign) *--p = '-';
  }
};

int fixed_from_integer(bool negative, uint64_t rounded, int d, int w, char* buf) {
  const FixedText text{negative && rounded != 0, rounded, d};
  const int len = text.length();
  if (len > w) return -1;
  text.write_before(buf + len);
  return len;
}

// |x| with d decimals, x being the expansion of a number below 10^33.
int fixed_from_decimal(bool negative, const ExactDecimal& x, int d, int w, char* buf) {
  const RoundedDecimal r = round_decimal(x, x.point + d);
  const bool sign = negative && r.count > 0;
  const int whole = std::max(r.point, 1);
  const int len = sign + whole + (d > 0 ? d + 1 : 0);
  if (len > w) return -1;
  char* out = buf;
  if (sign) *out++ = '-';
  // Digit i of r stands r.point - 1 - i places before the point.
  for (int place = whole - 1; place >= 0; --place) *out++ = r.at(r.point - 1 - place);
  if (d > 0) {
    *out++ = '.';
    for (int k = 0; k < d; ++k) *out++ = r.at(r.point + k);
  }
  return len;
}

// a (above 0) to decimals + 1 significant digits, when a times the power of
// ten that brings them before the point is within round_scaled's reach.
bool round_significant(double a, int decimals, RoundedDecimal& r) {
  // The digits, as an integer, must stay below 2^52.
  if (!(a > 0) || decimals > 14) return false;
  const double low = kExactPow10[decimals];
  const double high = low * 10;
  // The decimal exponent e of a puts a × 10^(decimals - e) in [low, high).
  // The estimate may be one off; the exact product shows which way.
  int e = static_cast<int>(std::floor(std::log10(a)));
  for (int tries = 0; tries < 3; ++tries) {
    const int shift = decimals - e;
    if (shift < 0 || shift > kMaxExactPow10) return false;
    const Scaled s = scale(a, shift);
    if (below(s, low)) {
      --e;
      continue;
    }
    if (!below(s, high)) {
      ++e;
      continue;
    }
    uint64_t n = round_half_up(s);
    if (n == static_cast<uint64_t>(high)) {  // 9.99... rounded up to 10.00...
      n = static_cast<uint64_t>(low);
      ++e;
    }
    r.count = digits_before(n, r.digits + decimals + 1);
    r.point = e + 1;
    return true;
  }
  return false;
}

// a (not negative) to decimals + 1 significant digits: directly when it can,
// else from its exact expansion, made into x at the first need.
RoundedDecimal significant(double a, int decimals, ExactDecimal& x, bool& expanded) {
  RoundedDecimal r;
  if (round_significant(a, decimals, r)) return r;
  if (!expanded) {
    exact_decimal(a, x);
    expanded = true;
  }
  return round_decimal(x, decimals + 1);
}

// D.ddd (decimals of them) followed by E, the exponent's sign and at least two
// of its digits, as printf's %E writes it; returns the length.
int sci_from_digits(const RoundedDecimal& r, int decimals, char* buf) {
  char* out = buf;
  *out++ = r.at(0);
  if (decimals > 0) {
    *out++ = '.';
    for (int k = 1; k <= decimals; ++k) *out++ = r.at(k);
  }
  const int exponent = r.count > 0 ? r.point - 1 : 0;
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(exponent);  // at most 324
  if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
  *out++ = static_cast<char>('0' + magnitude / 10 % 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return static_cast<int>(out - buf);
}

}  // namespace

int fixed_text(double v, int d, int w, char* buf) {
  const bool negative = std::signbit(v);
  const double a = std::fabs(v);
  uint64_t rounded = 0;
  if (round_scaled(a, d, rounded)) return fixed_from_integer(negative, rounded, d, w, buf);
  // Beyond 10^33 the integer digits alone overflow any width we render.
  if (!(a < 1e33)) return -1;
  ExactDecimal x;
  exact_decimal(a, x);
  return fixed_from_decimal(negative, x, d, w, buf);
}

bool fixed_field(double v, int d, int w, char* out) {
  uint64_t rounded = 0;
  if (!round_scaled(std::fabs(v), d, rounded)) return false;
  const FixedText text{std::signbit(v) && rounded != 0, rounded, d};
  const int len = text.length();
  if (len > w) return false;
  put_blanks(out, w - len);
  text.write_before(out + w);
  return true;
}

int sci_text(double v, int w, int want, bool reserve_sign, char* buf) {
  const bool negative = std::signbit(v) && v != 0;
  const double a = std::fabs(v);
  ExactDecimal x;
  bool expanded = false;
  const int room = w - (negative || reserve_sign ? 1 : 0);
  // D.ddd followed by E+XX takes 6 characters besides the decimals; a
  // three-digit exponent takes one more, found by trying.
  int decimals = room - 6;
  if (want > 0 && want < decimals) decimals = want;
  if (decimals < 0) decimals = 0;
  for (; decimals >= 0; --decimals) {
    char text[kNumberTextMax];
    const int n = sci_from_digits(significant(a, decimals, x, expanded), decimals, text);
    if (n > room) continue;
    if (negative) *buf++ = '-';
    memcpy(buf, text, static_cast<size_t>(n));
    return negative + n;
  }
  return -1;
}

}  // namespace devhost::engine
