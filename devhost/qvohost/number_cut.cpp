#include "devhost/qvohost/number_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devhost/engine/blanks.h"
#include "devhost/engine/exact_decimal.h"
#include "devhost/engine/number_text.h"
#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

using devhost::engine::ExactDecimal;
using devhost::engine::RoundedDecimal;
using devhost::engine::trim_blanks;

// A decimal number as 0.d1 d2 ... dn × 10^point, with neither leading nor
// trailing zeros among its digits: zero has none. Two numbers are equal
// exactly when these are.
struct Decimal {
  bool negative = false;
  const char* digits = nullptr;
  int count = 0;
  int point = 0;

  friend bool operator==(const Decimal& a, const Decimal& b) {
    if (a.count != b.count) return false;
    if (a.count == 0) return true;  // -0 is 0
    return a.negative == b.negative && a.point == b.point &&
           std::memcmp(a.digits, b.digits, static_cast<size_t>(a.count)) == 0;
  }
};

// The count digits at `digits`, of which the first `point` stand before the
// point, with leading and trailing zeros taken off.
Decimal normal(bool negative, const char* digits, int count, int point) {
  while (count > 0 && digits[0] == '0') {
    ++digits;
    --count;
    --point;
  }
  while (count > 0 && digits[count - 1] == '0') --count;
  return {negative, digits, count, count > 0 ? point : 0};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads [-]digits[.digits][E(+|-)digits], the forms the engine writes, into
// out, its digits kept in `store`. False for any other text.
bool read_written(std::string_view text, char (&store)[64], Decimal& out) {
  size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  int count = 0;
  int before_point = 0;
  bool point = false;
  for (; i < text.size() && (is_digit(text[i]) || (text[i] == '.' && !point)); ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    if (count == static_cast<int>(sizeof store)) return false;
    store[count++] = text[i];
    if (!point) ++before_point;
  }
  if (count == 0) return false;
  int exponent = 0;
  if (i < text.size() && text[i] == 'E') {
    if (++i >= text.size() || (text[i] != '+' && text[i] != '-')) return false;
    const bool down = text[i++] == '-';
    const size_t first = i;
    for (; i < text.size() && is_digit(text[i]) && i - first < 4; ++i) {
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == first) return false;
    if (down) exponent = -exponent;
  }
  if (i != text.size()) return false;
  out = normal(negative, store, count, before_point + exponent);
  return true;
}

// Whether `written` is value (finite) rounded to `decimals` decimals, to
// nearest on its exact expansion, halves away from zero: the engine's
// rounding, by the engine's own routines. Its fixed-point text is the
// rounded number when it fits the widest field; a longer one is rounded
// from the exact expansion.
bool is_rounded_value(const Decimal& written, double value, int decimals) {
  constexpr int kWidest = 32;
  constexpr int kMostDecimals = 31;
  char text[devhost::engine::kNumberTextMax];
  const int len =
      decimals <= kMostDecimals ? devhost::engine::fixed_text(value, decimals, kWidest, text) : -1;
  char store[64];
  Decimal rounded;
  if (len >= 0 && read_written(std::string_view(text, static_cast<size_t>(len)), store, rounded)) {
    return written == rounded;
  }
  ExactDecimal x;
  devhost::engine::exact_decimal(std::fabs(value), x);
  const bool negative = std::signbit(value);
  const int keep = x.point + decimals;
  if (keep >= x.count) return written == normal(negative, x.digits, x.count, x.point);
  // Digits beyond the decimals make a fraction, so |value| < 2^53 and keep
  // is at most 16 + 31, within what round_decimal keeps.
  static_assert(16 + 31 <= RoundedDecimal::kMax);
  const RoundedDecimal r = devhost::engine::round_decimal(x, keep);
  return written == normal(negative, r.digits, r.count, r.point);
}

}  // namespace

NumberPromise number_promise(std::string_view name) {
  if (name.empty() || name == "F" || name == "Z") return NumberPromise::kRoundedValue;
  return NumberPromise::kWhatItWrites;
}

namespace number_cut_detail {

bool says_less(std::string_view text, double value, NumberPromise promise, int decimals) {
  const std::string_view written = trim_blanks(text);
  if (written.find('*') != std::string_view::npos) return true;
  if (promise != NumberPromise::kRoundedValue || !std::isfinite(value)) return false;
  char store[64];
  Decimal read;
  // A text in no form the engine writes cannot be shown to hold the value.
  if (!read_written(written, store, read)) return true;
  return !is_rounded_value(read, value, std::max(decimals, 0));
}

}  // namespace number_cut_detail

std::string number_cut_reason(std::string_view value, std::string_view format,
                              std::string_view text) {
  return quoted(value) + " does not fit " + quoted(format) + ": written as " +
         quoted(trim_blanks(text));
}

std::string format_label(std::string_view name, int width, int decimals) {
  std::string label(name.empty() ? "F" : name);
  label += std::to_string(width) + ".";
  if (decimals > 0) label += std::to_string(decimals);
  return label;
}

}  // namespace qvohost
