// A single value through each of the four commands: the result the module
// gives, as qvohost prints it, or why the module refused the value.
#include <gtest/gtest.h>

#include "tests/qvohost/command.h"

namespace qvohost_test {
namespace {

TEST(QvohostTest, SingleValues) {
  const Case cases[] = {
      {{"fmtc", "AB", "$HEX8."}, 0, "4142\n", ""},
      {{"fmtc", "AB", "$HEX", "8"}, 0, "4142\n", ""},
      {{"fmtn", "-3.14159", "F8.2"}, 0, "   -3.14\n", ""},
      {{"fmtn", "1.5", "F", "8", "3"}, 0, "   1.500\n", ""},
      {{"fmtn", "2.5", "3."}, 0, "  3\n", ""},  // halves round away from zero
      {{"fmtn", "-2.5", "3."}, 0, " -3\n", ""},
      {{"fmtn", "0.125", "6.2"}, 0, "  0.13\n", ""},
      {{"readc", "4142", "$HEX4."}, 0, "AB\n", ""},
      {{"readn", " 12.5", "F8."}, 0, "12.5\n", ""},
      {{"readn", "0.1", "F8."}, 0, "0.1\n", ""},  // shortest round-trip form
      {{"readn", "1e5", "8."}, 0, "100000\n", ""},
      {{"readn", "1.5E-3", "F8."}, 0, "0.0015\n", ""},
      {{"readn", "-2e+2", "F8."}, 0, "-200\n", ""},
      {{"readn", "1e20", "F8."}, 0, "1e+20\n", ""},  // exponent form from 1e17 up
      {{"--show", "fmtc", "ab", "$CHAR5."}, 0, "[ab   ] status=0\n", ""},
      {{"--fixed-buffer", "--maxlen", "4", "fmtc", "AB", "$HEX4."}, 0, "4142\n", ""},
      {{"--fixed-buffer", "fmtc", "AB", "$HEX4."}, 0, "4142\n", ""},
      {{"--locale-routines", "fmtc", "ab", "$upcase2."}, 0, "AB\n", ""},
      {{"--keep-handles", "fmtc", "ab", "$CHAR2.-r"}, 0, "ab\n", ""},
      {{"--", "fmtn", "-1", "F4."}, 0, "  -1\n", ""},
  };
  check_all(cases);
}

// A value an informat refuses is named with the byte the engine refused, by
// its place in the value, and why; or why the value as a whole.
TEST(QvohostMessages, InformatRefusalsSayWhatWasRefused) {
  const Case cases[] = {
      {{"readc", "zz", "$HEX"},
       1,
       "",
       "qvohost: cannot read value 'zz' with informat '$HEX': byte 1 'z' is not a hexadecimal "
       "digit\n"},
      {{"readc", "  41 4", "$HEX"},
       1,
       "",
       "qvohost: cannot read value '  41 4' with informat '$HEX': byte 5 ' ' is not a "
       "hexadecimal digit\n"},
      {{"readc", "414", "$HEX"},
       1,
       "",
       "qvohost: cannot read value '414' with informat '$HEX': the digits do not make whole "
       "pairs\n"},
      {{"readc", "101400", "$OCTAL"},
       1,
       "",
       "qvohost: cannot read value '101400' with informat '$OCTAL': byte 4 '4' begins a group "
       "above 377\n"},
      {{"readc", "Zm9v\t", "$BASE64X"},
       1,
       "",
       "qvohost: cannot read value 'Zm9v\\t' with informat '$BASE64X': byte 5 '\\t' is not a "
       "base64 digit\n"},
      {{"readn", "12x", "F8."},
       1,
       "",
       "qvohost: cannot read value '12x' with informat 'F8.': not a number: "
       "[sign]digits[.digits][E[sign]digits]\n"},
      {{"readn", "1e400", "F"},
       1,
       "",
       "qvohost: cannot read value '1e400' with informat 'F': the number is beyond the range of "
       "a double\n"},
      // A value shorter than the width reaches the engine as a copy.
      {{"readn", "1G", "HEX8."},
       1,
       "",
       "qvohost: cannot read value '1G' with informat 'HEX8.': byte 2 'G' is not a hexadecimal "
       "digit\n"},
  };
  check_all(cases);
}

}  // namespace
}  // namespace qvohost_test
