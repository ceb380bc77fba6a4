// Reference texts of a double in fixed-point and E notation, as printf's
// "%.*f" and "%.*E" write them except at a value exactly halfway between two
// texts, which these round away from zero (2.5 to 3, 0.125 to 0.13, where
// printf gives 2 and 0.12). printf writes a double's exact digits when given
// places enough (a double has at most 1074 decimals and 767 significant
// digits); the text is cut from those and rounded up when the first digit
// cut is 5 or more.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace testsupport {

namespace rounding_detail {

// Adds one in the last place of a text of digits with perhaps a point in
// it; a carry out of the first digit puts a 1 in front.
inline void add_one(std::string& text) {
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '.') continue;
    if (text[i] != '9') {
      ++text[i];
      return;
    }
    text[i] = '0';
  }
  text.insert(0, "1");
}

inline std::string sign_of(double v) { return std::signbit(v) ? "-" : ""; }

}  // namespace rounding_detail

// "%.*f" of v with d decimals, the sign included as printf writes it.
inline std::string fixed_away(double v, int d) {
  char exact[1200];
  (void)std::snprintf(exact, sizeof exact, "%.1100f", std::fabs(v));
  const std::string all = exact;
  const size_t point = all.find('.');
  std::string kept = all.substr(0, d > 0 ? point + 1 + static_cast<size_t>(d) : point);
  if (all[point + 1 + static_cast<size_t>(d)] >= '5') rounding_detail::add_one(kept);
  return rounding_detail::sign_of(v) + kept;
}

// "%.*E" of v with d decimals, the sign included as printf writes it.
inline std::string sci_away(double v, int d) {
  char exact[1200];
  (void)std::snprintf(exact, sizeof exact, "%.1000E", std::fabs(v));
  const std::string all = exact;
  int exponent = std::stoi(all.substr(all.find('E') + 1));
  const size_t length = d > 0 ? 2 + static_cast<size_t>(d) : 1;  // D.ddd
  std::string kept = all.substr(0, length);
  if (all[2 + static_cast<size_t>(d)] >= '5') rounding_detail::add_one(kept);
  if (kept.size() > length) {  // 9.99 became 10.00: 1.000 and one more in the exponent
    kept.erase(1, 1);
    ++exponent;
  }
  char tail[8];
  (void)std::snprintf(tail, sizeof tail, "E%+03d", exponent);
  return rounding_detail::sign_of(v) + kept + tail;
}

}  // namespace testsupport
