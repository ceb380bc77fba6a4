#include "devhost/qvohost/numbers.h"

#include <charconv>

namespace qvohost {

std::optional<double> parse_double(std::string_view text) {
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<int64_t> parse_int(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

int format_double(double value, char (&out)[32]) {
  auto [ptr, ec] = std::to_chars(out, out + sizeof out, value);
  return ec == std::errc() ? static_cast<int>(ptr - out) : 0;
}

}  // namespace qvohost
