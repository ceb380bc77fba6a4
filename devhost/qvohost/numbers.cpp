#include "devhost/qvohost/numbers.h"

#include <charconv>
#include <cmath>

#include "devhost/engine/decimal_reader.h"

namespace qvohost {

// Decimal numbers as the engine's F informat reads them, and inf and nan
// besides. from_chars reads the same syntax, correctly rounded too, but
// refuses an underflow, which the engine reads as a zero with its sign: what
// from_chars refuses goes to the engine's reader.
std::optional<double> parse_double(std::string_view text) {
  double value = 0;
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

std::optional<double> parse_number_value(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return parse_double(text);
}

const char* number_value_fault(std::string_view text) {
  if (text.empty()) return "empty; write nan for a missing value";
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    return "blanks only; write nan for a missing value";
  }
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  if (devhost::engine::decimal_syntax(text)) return "out of range: beyond the largest double";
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
