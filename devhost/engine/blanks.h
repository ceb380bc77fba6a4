// Blanks: short runs written without a call (a field's lead and a padded
// name are a few bytes, for which a call to memset costs more than the
// stores), and the blanks around a text taken off.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace devhost::engine {

// Blanks into p[0, n): up to 32 in overlapping stores of 8, 4 or 1 bytes.
inline void put_blanks(char* p, int n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  if (n > 32) {
    memset(p, ' ', static_cast<size_t>(n));
  } else if (n >= 8) {
    memcpy(p, &kBlanks, 8);
    if (n > 16) memcpy(p + 8, &kBlanks, 8);
    if (n > 24) memcpy(p + 16, &kBlanks, 8);
    memcpy(p + n - 8, &kBlanks, 8);
  } else if (n >= 4) {
    memcpy(p, &kBlanks, 4);
    memcpy(p + n - 4, &kBlanks, 4);
  } else if (n > 0) {
    p[0] = ' ';
    p[n / 2] = ' ';
    p[n - 1] = ' ';
  }
}

// text without the blanks before and after it; blanks alone leave nothing.
inline std::string_view trim_blanks(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

}  // namespace devhost::engine
