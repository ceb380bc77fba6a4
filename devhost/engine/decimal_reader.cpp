#include "devhost/engine/decimal_reader.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace devhost::engine {
namespace {

constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxMantissaDigits = 19;      // fit a uint64_t
constexpr int64_t kExponentLimit = 100000;  // far beyond any double

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number taken apart: value = mantissa * 10^exp10, exactly unless more
// significant digits were given than the mantissa holds.
struct Parsed {
  bool negative = false;
  uint64_t mantissa = 0;
  int kept = 0;  // significant digits in mantissa
  bool inexact = false;
  bool point = false;
  int64_t exp10 = 0;
  size_t mantissa_begin = 0;  // the digits and point, for the slow path
  size_t mantissa_end = 0;
  int64_t written_exponent = 0;
};

bool parse_mantissa(std::string_view text, size_t& pos, Parsed& p) {
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) p.negative = text[pos++] == '-';
  p.mantissa_begin = pos;
  int digits = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.' && !p.point) {
      p.point = true;
      continue;
    }
    if (!is_digit(c)) break;
    ++digits;
    if (p.mantissa == 0 && c == '0') {
      if (p.point) --p.exp10;
    } else if (p.kept < kMaxMantissaDigits) {
      p.mantissa = p.mantissa * 10 + static_cast<uint64_t>(c - '0');
      ++p.kept;
      if (p.point) --p.exp10;
    } else {
      p.inexact = true;
      if (!p.point) ++p.exp10;
    }
  }
  p.mantissa_end = pos;
  return digits > 0;
}

bool parse_exponent(std::string_view text, size_t& pos, Parsed& p) {
  if (pos == text.size() || (text[pos] != 'E' && text[pos] != 'e')) return true;
  ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const size_t begin = pos;
  int64_t value = 0;
  for (; pos < text.size() && is_digit(text[pos]); ++pos) {
    if (value < kExponentLimit) value = value * 10 + (text[pos] - '0');
  }
  p.written_exponent = negative ? -value : value;
  p.exp10 += p.written_exponent;
  return pos > begin;
}

// Correctly rounded through the standard library, for the numbers that the
// exact fast path does not cover.
bool convert_slowly(std::string_view text, const Parsed& p, int implied, double& value) {
  const std::string_view digits = text.substr(p.mantissa_begin, p.mantissa_end - p.mantissa_begin);
  const int64_t exponent = p.written_exponent - (p.point ? 0 : implied);
  char suffix[32];
  const int suffix_len = snprintf(suffix, sizeof suffix, "e%lld", static_cast<long long>(exponent));
  const size_t size = digits.size() + static_cast<size_t>(suffix_len);
  char small[96];
  std::string large;
  char* canonical = small;
  if (size > sizeof small) {
    large.resize(size);
    canonical = large.data();
  }
  memcpy(canonical, digits.data(), digits.size());
  memcpy(canonical + digits.size(), suffix, static_cast<size_t>(suffix_len));
  double magnitude = 0;
  const auto [end, ec] = std::from_chars(canonical, canonical + size, magnitude);
  if (ec == std::errc::result_out_of_range) {
    // Overflow when the leading digit stands above the units, else underflow.
    if (p.exp10 + p.kept - 1 > 0) return false;
    magnitude = 0;
  } else if (ec != std::errc() || end != canonical + size) {
    return false;
  }
  value = p.negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool read_decimal(std::string_view text, int implied, double& value) {
  Parsed p;
  size_t pos = 0;
  if (!parse_mantissa(text, pos, p)) return false;
  if (!p.point) p.exp10 -= implied;
  if (!parse_exponent(text, pos, p)) return false;
  if (pos != text.size()) return false;
  if (p.mantissa == 0) {
    value = p.negative ? -0.0 : 0.0;
    return true;
  }
  // Both operands exact, so the one operation rounds correctly.
  if (!p.inexact && p.mantissa <= (uint64_t{1} << 53) && p.exp10 >= -22 && p.exp10 <= 22) {
    const auto m = static_cast<double>(p.mantissa);
    const double magnitude = p.exp10 >= 0 ? m * kExactPow10[p.exp10] : m / kExactPow10[-p.exp10];
    value = p.negative ? -magnitude : magnitude;
    return true;
  }
  return convert_slowly(text, p, implied, value);
}

}  // namespace devhost::engine
