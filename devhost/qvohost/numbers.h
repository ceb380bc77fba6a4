// Strict number parsing and shortest round-trip printing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvohost {

// The whole text must be a decimal or scientific number as the engine reads
// it ([sign]digits[.digits][E[sign]digits]; below a double's range it is 0),
// or inf or nan.
std::optional<double> parse_double(std::string_view text);
// Whether text is what the numeric informats read as the missing value:
// empty, blanks, or a point with blanks around it or not.
bool is_missing_value(std::string_view text);
// A width or decimals argument: as parse_double, and a number beyond the
// range of a double is an infinity of its sign, as "inf" is.
std::optional<double> parse_argument(std::string_view text);
// A number value of fmtn: as parse_double, with blanks allowed around the
// number, as the engine's F informat allows them (" 1 " is 1); a missing
// value (is_missing_value) is a quiet NaN, as nan is.
std::optional<double> parse_number_value(std::string_view text);
// Why parse_number_value refuses text: a number beyond the range of a
// double, or not a number.
const char* number_value_fault(std::string_view text);
// The whole text must be a decimal integer.
std::optional<int64_t> parse_int(std::string_view text);
// The shortest text that reads back as the same double, in plain digits for
// magnitudes from 1e-6 to below 1e17; returns its length.
int format_double(double value, char (&out)[32]);

}  // namespace qvohost
