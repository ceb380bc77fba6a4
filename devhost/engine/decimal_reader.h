// Reading a decimal number from text.
#pragma once

#include <string_view>

namespace devhost::engine {

// Reads the whole of text as [sign]digits[.digits], optionally followed by
// E[sign]digits (or e). Without a point, the last implied digits of the
// mantissa are decimals. The result is correctly rounded; false when
// text is not such a number or its magnitude overflows a double (a number
// too small for a double reads as zero).
bool read_decimal(std::string_view text, int implied, double& value);

// Whether the whole of text is such a number, whatever its magnitude.
bool decimal_syntax(std::string_view text);

}  // namespace devhost::engine
