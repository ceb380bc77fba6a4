#include "devhost/qvohost/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "devhost/engine/blanks.h"
#include "devhost/engine/decimal_reader.h"
#include "devhost/engine/pow10.h"

namespace qvohost {
namespace {

using devhost::engine::trim_blanks;

constexpr int kMaxDigits = 19;  // fit a uint64_t
// A sign, the digits, a point and an exponent of up to three digits with
// its sign: longer texts are left to the general path unread.
constexpr size_t kMaxExactText = 1 + kMaxDigits + 1 + 5;

// Reads digits from p up to end into mantissa; returns where they stop.
// Past 19 digits the mantissa wraps, which the caller's count of digits
// tells.
const char* read_digits(const char* p, const char* end, uint64_t& mantissa) {
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    mantissa = mantissa * 10 + digit;
  }
  return p;
}

// [sign]digits[.digits][E[sign]digits] whose digits make a mantissa of at
// most 2^53 and whose power of ten is within 10^22 either way: both are
// doubles exactly, so one multiplication or division rounds correctly, as
// from_chars does. False for anything else, which the general path reads.
bool read_exact_decimal(std::string_view text, double& value) {
  if (text.size() > kMaxExactText) return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t mantissa = 0;
  const char* const whole = p;
  p = read_digits(p, end, mantissa);
  auto digits = p - whole;
  decltype(digits) decimals = 0;
  if (p != end && *p == '.') {
    const char* const first = ++p;
    p = read_digits(p, end, mantissa);
    decimals = p - first;
    digits += decimals;
  }
  if (digits == 0 || digits > kMaxDigits) return false;
  int exponent = -static_cast<int>(decimals);
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool below = false;
    if (p != end && (*p == '-' || *p == '+')) below = *p++ == '-';
    uint64_t power = 0;
    const char* const first = p;
    p = read_digits(p, end, power);
    if (p == first || p - first > 3) return false;
    exponent += below ? -static_cast<int>(power) : static_cast<int>(power);
  }
  double magnitude = 0;
  if (p != end || !devhost::engine::exact_scaled(mantissa, exponent, magnitude)) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

// Decimal numbers as the engine's F informat reads them, and inf and nan
// besides. Most take the exact path; from_chars reads the same syntax,
// correctly rounded too, but refuses an underflow, which the engine reads as
// a zero with its sign: what from_chars refuses goes to the engine's reader.
std::optional<double> parse_double(std::string_view text) {
  double value = 0;
  if (read_exact_decimal(text, value)) return value;
  std::string_view unsigned_text = text;
  if (text.starts_with('+') && !text.starts_with("+-")) unsigned_text.remove_prefix(1);
  const char* end = unsigned_text.data() + unsigned_text.size();
  auto [ptr, ec] = std::from_chars(unsigned_text.data(), end, value);
  if (!unsigned_text.empty() && ec == std::errc() && ptr == end) return value;
  if (devhost::engine::read_decimal(text, 0, value)) return value;
  return std::nullopt;
}

std::optional<double> parse_argument(std::string_view text) {
  if (auto value = parse_double(text)) return value;
  if (!devhost::engine::decimal_syntax(text)) return std::nullopt;
  return text.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
}

namespace {

bool is_missing_trimmed(std::string_view text) { return text.empty() || text == "."; }

}  // namespace

bool is_missing_value(std::string_view text) { return is_missing_trimmed(trim_blanks(text)); }

std::optional<double> parse_number_value(std::string_view text) {
  text = trim_blanks(text);
  if (is_missing_trimmed(text)) return std::numeric_limits<double>::quiet_NaN();
  return parse_double(text);
}

const char* number_value_fault(std::string_view text) {
  if (devhost::engine::decimal_syntax(trim_blanks(text))) {
    return "out of range: beyond the largest double";
  }
  return "not a number";
}

std::optional<int64_t> parse_int(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Plain digits for magnitudes people write that way (100000, not 1e+05), at
// most 17 integer digits and 6 leading zeros; beyond, the shorter form.
int format_double(double value, char (&out)[32]) {
  const double size = std::fabs(value);
  const bool plain = size == 0 || (size >= 1e-6 && size < 1e17);
  auto [ptr, ec] = plain ? std::to_chars(out, out + sizeof out, value, std::chars_format::fixed)
                         : std::to_chars(out, out + sizeof out, value);
  return ec == std::errc() ? static_cast<int>(ptr - out) : 0;
}

}  // namespace qvohost
