// A number whose text says less than its format promises is said to be cut;
// one that reads back as the number rounded to the format's decimals is not,
// however it is written.
#include "devhost/qvohost/number_cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/qvohost/command.h"

namespace qvohost_test {
namespace {

using qvohost::NumberPromise;
constexpr NumberPromise kFixed = NumberPromise::kRoundedValue;
constexpr NumberPromise kOther = NumberPromise::kWhatItWrites;

// The rule at its edges, on texts as the engine writes them.
TEST(NumberCutTest, ATextIsCutExactlyWhenItReadsBackAsAnotherRoundedValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
    NumberPromise promise;
    int decimals;
    bool cut;
  } cases[] = {
      // The asked decimals in plain digits.
      {"    3.14", 3.14159, kFixed, 2, false},
      {"-0012.50", -12.5, kFixed, 2, false},
      {"3.14    ", 3.14159, kFixed, 2, false},  // justified left
      {"  0.00", -0.001, kFixed, 2, false},     // rounds to zero: no sign
      {"0", -0.001, kFixed, 1, false},
      {"  3", 2.5, kFixed, 0, false},
      // Fewer decimals than asked: exact only when the dropped ones are zeros
      // once rounded.
      {"123456", 123456, kFixed, 2, false},
      {"12345", 12345.04, kFixed, 1, false},
      {" 12346", 12345.678, kFixed, 2, true},
      {"12345", 12345.25, kFixed, 1, true},  // exactly half a unit: 12345.3
      {"-12345", -12345.25, kFixed, 1, true},
      {"1234", 1234.00390625, kFixed, 2, false},  // 1234.00 once rounded
      // E notation: exact, exactly half a unit rounded away from zero, and
      // just off either side of it.
      {" 1E+10", 1e10, kFixed, 2, false},
      {" 1E+10", 9999999999.5, kFixed, 0, false},
      {"-1E+10", -9999999999.5, kFixed, 0, false},
      {" 1E+10", 9999999999.25, kFixed, 0, true},
      {" 1E+10", 10000000000.5, kFixed, 0, true},
      {" 1E+10", 9999999999.5, kFixed, 1, true},  // 9999999999.5 itself
      {"1.23E+08", 123456789.125, kFixed, 2, true},
      {"1.2346E+10", 12345678901.5, kFixed, 8, true},  // the point where 8 decimals' would be
      {"-1.2E+08", -123456789.125, kFixed, 2, true},
      {"1.000000E+20", 1e20, kFixed, 0, false},
      {"1.0000000000000000525047603E+300", 1e300, kFixed, 2, true},
      // 31 decimals asked, 30 written (F32.31): 0.1 lost one, 0.5 nothing.
      {"0.100000000000000005551115123126", 0.1, kFixed, 31, true},
      {"0.500000000000000000000000000000", 0.5, kFixed, 31, false},
      {"0.134364244112401221009633900394", 0.13436424411240122, kFixed, 31, false},  // ...3940
      {"0.000000000000000000000000000000", -1e-40, kFixed, 31, false},
      // Asterisks, in any numeric format.
      {"****", 123456789, kFixed, 0, true},
      {"********", 4294967296, kOther, 0, true},
      {"*", -inf, kFixed, 0, true},
      // What a format writes by definition.
      {"00FF", 255.9, kOther, 0, false},
      {"FFFF", -1, kOther, 0, false},
      {" 1.23E+03", 1234.5, kOther, 0, false},
      // The missing value and the infinities say what they are.
      {"     .", nan, kFixed, 2, false},
      {".", nan, kFixed, 0, false},
      {"     I", inf, kFixed, 2, false},
      {"    -I", -inf, kFixed, 0, false},
      {"       .", nan, kOther, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " for " + std::to_string(c.value) + " with " +
                 std::to_string(c.decimals) + " decimals");
    EXPECT_EQ(qvohost::number_cut(c.text, c.value, c.promise, c.decimals), c.cut);
  }
}

TEST(NumberCutTest, FixedPointIsPromisedByFAndZOnly) {
  EXPECT_EQ(qvohost::number_promise("F"), kFixed);
  EXPECT_EQ(qvohost::number_promise("Z"), kFixed);
  EXPECT_EQ(qvohost::number_promise(""), kFixed);  // the engine's F
  EXPECT_EQ(qvohost::number_promise("E"), kOther);
  EXPECT_EQ(qvohost::number_promise("HEX"), kOther);
}

// Through qvohost: the result as the engine wrote it, the message once per
// value, exit 1; an exact result says nothing.
TEST(NumberCutTest, QvohostSaysACutNumberAndExitsOne) {
  const Case cases[] = {
      {{"fmtn", "123456789.125", "F8.2"},
       1,
       "1.23E+08\n",
       "qvohost: '123456789.125' does not fit 'F8.2': written as '1.23E+08'\n"},
      {{"fmtn", "12345.678", "F6.2"},
       1,
       " 12346\n",
       "qvohost: '12345.678' does not fit 'F6.2': written as '12346'\n"},
      {{"fmtn", "4294967296", "HEX8."},
       1,
       "********\n",
       "qvohost: '4294967296' does not fit 'HEX8.': written as '********'\n"},
      {{"fmtn", "-99.5", "Z3."},
       1,
       "***\n",
       "qvohost: '-99.5' does not fit 'Z3.': written as '***'\n"},
      // The width and decimals the engine was given: arguments, defaults.
      {{"fmtn", "1.5e20", "F", "6", "1"},
       1,
       " 2E+20\n",
       "qvohost: '1.5e20' does not fit 'F6.1': written as '2E+20'\n"},
      {{"fmtn", "1.5e12", "F"}, 0, "1.500000E+12\n", ""},  // exact in E notation
      {{"fmtn", "3.14159", "F8.2"}, 0, "    3.14\n", ""},
      {{"fmtn", "123456", "F6.2"}, 0, "123456\n", ""},
      {{"fmtn", "1e10", "F6.2"}, 0, " 1E+10\n", ""},
      {{"fmtn", "255.9", "HEX4."}, 0, "00FF\n", ""},
      {{"fmtn", "nan", "F6.2"}, 0, "     .\n", ""},
      {{"--show", "fmtn", "123456789", "F4."},
       1,
       "[****] status=0 cut\n",
       "qvohost: '123456789' does not fit 'F4.': written as '****'\n"},
      {{"--show", "fmtn", "1", "F4."}, 0, "[   1] status=0\n", ""},
  };
  check_all(cases);

  // In a stream, by line; the stream goes on.
  const Process s = qvohost({"--show", "fmtn", "-", "F4."}, "1\n123456789\n-12\n");
  EXPECT_EQ(s.exit_code, 1);
  EXPECT_EQ(s.out, "[   1] status=0\n[****] status=0 cut\n[ -12] status=0\n");
  EXPECT_EQ(s.err,
            "qvohost: line 2: '123456789' does not fit 'F4.': written as '****'\n"
            "qvohost: 1 of 3 values cut\n");
}

}  // namespace
}  // namespace qvohost_test
