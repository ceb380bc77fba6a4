// When a numeric format's text says less than the format promises for the
// number it was given: the test every result of fmtn is held to, so that no
// digit is lost in silence.
#pragma once

#include <string>
#include <string_view>

namespace qvohost {

// What a numeric format promises. A fixed-point format (F, Z) promises a
// text that reads back as the number rounded to its decimals; any other (E
// with its significant digits, HEX with the whole part a narrow width
// writes) promises only what it writes by definition. Asterisks break
// either promise.
enum class NumberPromise { kWhatItWrites, kRoundedValue };

// The promise of the numeric format the engine resolved for base name
// `name` (the empty name is F).
NumberPromise number_promise(std::string_view name);

namespace number_cut_detail {

// Whether text ends in a point and exactly `decimals` digits, or, for no
// decimals, holds neither a point, an E nor an asterisk. The engine writes
// only fixed-point digits, E notation, asterisks, the missing value and the
// infinities, so such a text is the number rounded to those decimals, by
// construction.
inline bool shows_the_decimals(std::string_view text, int decimals) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;  // justified left or centred
  if (decimals <= 0) {
    for (size_t i = 0; i < n; ++i) {
      if (text[i] == '.' || text[i] == 'E' || text[i] == '*') return false;
    }
    return n > 0;
  }
  const auto d = static_cast<size_t>(decimals);
  if (n <= d || text[n - 1 - d] != '.') return false;
  // E notation ends in E, a sign and two or three digits: a point in its
  // last five bytes is none of it, and a point before them has the E after
  // it, four or five bytes from the end.
  return d < 4 || (text[n - 4] != 'E' && text[n - 5] != 'E');
}

bool says_less(std::string_view text, double value, NumberPromise promise, int decimals);

}  // namespace number_cut_detail

// Whether `text`, written by a numeric format of that promise for `value`
// with `decimals` asked, says less than the format promises: asterisks, or
// for fixed point a text that reads back as another value than `value`
// rounded to `decimals` decimals (to nearest on the double's exact value,
// halves away from zero, as the engine rounds). A text that reads back as
// that value though written otherwise (123456 or 1E+10 for F6.2) loses
// nothing; nor do the missing value and the infinities ('.', 'I', '-I').
// The common result, the asked decimals in plain digits, costs one look at
// its last bytes.
inline bool number_cut(std::string_view text, double value, NumberPromise promise, int decimals) {
  if (promise == NumberPromise::kRoundedValue &&
      number_cut_detail::shows_the_decimals(text, decimals)) {
    return false;
  }
  return number_cut_detail::says_less(text, value, promise, decimals);
}

// "'123456789.125' does not fit 'F8.2': written as '1.23E+08'": value as
// given, the format with the width and decimals the engine was asked for,
// and the text without its padding.
std::string number_cut_reason(std::string_view value, std::string_view format,
                              std::string_view text);

// The format's name as the message shows it: F8.2, HEX8., F12. (name: the
// base name the engine resolved).
std::string format_label(std::string_view name, int width, int decimals);

}  // namespace qvohost
