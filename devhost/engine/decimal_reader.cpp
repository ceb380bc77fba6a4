#include "devhost/engine/decimal_reader.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "devhost/engine/pow10.h"

namespace devhost::engine {
namespace {

constexpr int kMaxMantissaDigits = 19;  // fit a uint64_t
// A written exponent saturates here. That is far beyond any double, and
// beyond the count of digits that any text in memory holds (under 2^57), so
// the exponent and that count combine without overflow and with the sign
// and size of their true sum wherever it decides the result.
constexpr int64_t kExponentCap = int64_t{1} << 60;
// Powers of ten of the leading digit outside which no double is near: from
// 10^309 up the number overflows, below 10^-324 it rounds to zero.
constexpr int64_t kMostLead = 308;
constexpr int64_t kLeastLead = -324;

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
  size_t first_significant = 0;  // the first digit other than 0, for the slow path
  size_t mantissa_end = 0;
};

// The two parsers are compiled into each of their two callers: read_decimal is
// on every numeric informat's path, decimal_syntax only on a refusal's.
[[gnu::always_inline]] inline bool parse_mantissa(std::string_view text, size_t& pos, Parsed& p) {
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) p.negative = text[pos++] == '-';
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
      if (p.mantissa == 0) p.first_significant = pos;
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

[[gnu::always_inline]] inline bool parse_exponent(std::string_view text, size_t& pos, Parsed& p) {
  if (pos == text.size() || (text[pos] != 'E' && text[pos] != 'e')) return true;
  ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const size_t begin = pos;
  int64_t value = 0;
  for (; pos < text.size() && is_digit(text[pos]); ++pos) {
    value = value < kExponentCap / 10 ? value * 10 + (text[pos] - '0') : kExponentCap;
  }
  p.exp10 += negative ? -value : value;
  return pos > begin;
}

// Correctly rounded through the standard library, for the numbers that the
// exact fast path does not cover. The library gets the significant digits as
// d.ddd and the power of ten of the leading digit (lead, within the range
// where a double may result), so that no exponent it reads is large however
// many digits the text has.
bool convert_slowly(std::string_view text, const Parsed& p, int64_t lead, double& value) {
  const std::string_view digits =
      text.substr(p.first_significant, p.mantissa_end - p.first_significant);
  char suffix[32];
  const int suffix_len = snprintf(suffix, sizeof suffix, "e%lld", static_cast<long long>(lead));
  const size_t size = digits.size() + 1 + static_cast<size_t>(suffix_len);
  char small[96];
  std::string large;
  char* canonical = small;
  if (size > sizeof small) {
    large.resize(size);
    canonical = large.data();
  }
  size_t n = 0;
  for (const char c : digits) {
    if (c == '.') continue;
    canonical[n++] = c;
    if (n == 1) canonical[n++] = '.';
  }
  if (n == 2) n = 1;  // a single digit: no point
  memcpy(canonical + n, suffix, static_cast<size_t>(suffix_len));
  n += static_cast<size_t>(suffix_len);
  double magnitude = 0;
  const auto [end, ec] = std::from_chars(canonical, canonical + n, magnitude);
  if (ec == std::errc::result_out_of_range) {
    // Overflow when the leading digit stands above the units, else underflow.
    if (lead > 0) return false;
    magnitude = 0;
  } else if (ec != std::errc() || end != canonical + n) {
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
  double magnitude = 0;
  if (!p.inexact && exact_scaled(p.mantissa, p.exp10, magnitude)) {
    value = p.negative ? -magnitude : magnitude;
    return true;
  }
  const int64_t lead = p.exp10 + p.kept - 1;
  if (lead > kMostLead) return false;
  if (lead < kLeastLead) {
    value = p.negative ? -0.0 : 0.0;
    return true;
  }
  return convert_slowly(text, p, lead, value);
}

bool decimal_syntax(std::string_view text) {
  Parsed p;
  size_t pos = 0;
  return parse_mantissa(text, pos, p) && parse_exponent(text, pos, p) && pos == text.size();
}

}  // namespace devhost::engine
