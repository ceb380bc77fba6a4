// Numeric formats. Fixed and scientific text is checked against printf's text
// rounded with ties away from zero, hexadecimal digits against the bits of
// the double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tests/engine/engine_fixture.h"
#include "tests/support/rounding_oracle.h"

namespace engine_test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string right(const std::string& text, int w) {
  return std::string(static_cast<size_t>(w) - text.size(), ' ') + text;
}

using testsupport::fixed_away;
using testsupport::sci_away;

// The fixed-point text, without the minus sign of a number that rounds to zero.
std::string expected_fixed(double v, int d) {
  std::string s = fixed_away(v, d);
  if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
  return s;
}

// Values over many magnitudes, with exact binary ties (multiples of 1/8 for
// two decimals, of 1/2 for none; 2^-24 for 23) and their neighbours.
std::vector<double> sample_values() {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                -2.5,
                                0.125,
                                0.375,
                                1.005,
                                2.675,
                                1e15,
                                1e15 + 0.5,
                                4503599627370495.5,
                                0x1p-24,
                                -0x1p-24,
                                9.995,
                                99.995,
                                -0.001,
                                1e-300,
                                123456789.125};
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-12, 16);
  std::uniform_int_distribution<int64_t> eighths(-8000000, 8000000);
  for (int i = 0; i < 3000; ++i) {
    values.push_back(unit(rng) * std::pow(10.0, exponent(rng)));
    const double tie = static_cast<double>(eighths(rng)) / 8;
    values.push_back(tie);
    values.push_back(std::nextafter(tie, kInf));
    values.push_back(std::nextafter(tie, -kInf));
  }
  return values;
}

class NumberFormats : public EngineTest {};

TEST_F(NumberFormats, FixedMatchesTheReferenceWheneverItFits) {
  int checked = 0;
  for (const double v : sample_values()) {
    for (const int d : {0, 1, 2, 3, 5, 8, 12, 20, 23, 25}) {
      const std::string expected = expected_fixed(v, d);
      if (expected.size() > 32) continue;
      ASSERT_EQ(put_num("F", v, 32, d).out, right(expected, 32)) << "v=" << v << " d=" << d;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100000);
}

struct FormatCase {
  const char* name;
  double v;
  int w;
  int d;
  std::string expected;
};

// A value exactly halfway rounds away from zero; one that only looks halfway
// in decimal rounds by its binary value (2.675 is 2.67499999...).
TEST_F(NumberFormats, ExactHalvesRoundAwayFromZero) {
  const FormatCase cases[] = {
      {"F", 2.5, 3, 0, "  3"},
      {"F", 0.5, 3, 0, "  1"},
      {"F", -2.5, 3, 0, " -3"},
      {"F", -0.5, 3, 0, " -1"},
      {"F", 3.5, 3, 0, "  4"},
      {"F", 0.125, 6, 2, "  0.13"},
      {"F", -0.375, 6, 2, " -0.38"},
      {"F", 2.675, 6, 2, "  2.67"},
      {"F", 1.005, 6, 2, "  1.00"},
      {"F", std::nextafter(0.125, 0.0), 6, 2, "  0.12"},
      {"F", 999.5, 4, 0, "1000"},
      // Past the exact product of the fast path: 10^23 and beyond 2^52.
      {"F", 0x1p-24, 32, 23, "       0.00000005960464477539063"},
      {"F", 2251799813685247.25, 20, 1, "  2251799813685247.3"},
      {"Z", -2.5, 4, 0, "-003"},
      {"Z", 0.125, 6, 2, "000.13"},
      {"E", 1.25, 8, 0, " 1.3E+00"},
      {"E", -1.25, 8, 0, "-1.3E+00"},
      {"E", 2.5, 7, 0, "  3E+00"},
      {"E", 9.5, 7, 0, "  1E+01"},  // the carry moves the exponent
      {"E", 0.125, 12, 1, "     1.3E-01"},
      {"E", 2.675, 12, 2, "    2.67E+00"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(put_num(c.name, c.v, c.w, c.d).out, c.expected)
        << c.name << c.w << "." << c.d << " of " << c.v;
  }
}

TEST_F(NumberFormats, NumbersThatDoNotFitLoseDecimalsThenGoToENotationThenAsterisks) {
  const FormatCase cases[] = {
      {"F", 123.456, 5, 2, "123.5"},
      {"F", 1.5, 3, 2, "1.5"},
      {"F", 0.5, 4, 2, "0.50"},
      {"F", 1234567, 6, 0, " 1E+06"},
      {"F", -1234567, 6, 0, "-1E+06"},
      {"F", 1e20, 10, 2, "1.0000E+20"},
      {"F", 1e100, 11, 0, "1.0000E+100"},
      {"F", 1e20, 4, 0, "****"},
      {"F", -5, 1, 0, "*"},
      {"F", -0.001, 6, 2, "  0.00"},
      {"F", -0.4, 2, 0, " 0"},
      {"F", 42, -1, 0, "          42"},  // no width: the default of 12
      {"F", 2.5, 4, -1, "   3"},         // decimals below 0: none
      {"F", 1.5, 40, 2, std::string(36, ' ') + "1.50"},
      {"Z", 12.5, 8, 2, "00012.50"},
      {"Z", -12.5, 8, 2, "-0012.50"},
      {"Z", 0, 3, 0, "000"},
      {"Z", 123456, 4, 0, "****"},
      {"Z", 1234567, 6, 0, " 1E+06"},
  };
  for (const FormatCase& c : cases) {
    const int outlen = c.w > 0 ? static_cast<int>(c.expected.size()) : 12;
    EXPECT_EQ(put_num(c.name, c.v, c.w, c.d, outlen).out, c.expected)
        << c.name << c.w << "." << c.d << " of " << c.v;
  }
  // Rounding carries into a new digit: 99.96 to one decimal is 100.0, too
  // long for width 4; with no decimals it fits.
  EXPECT_EQ(put_num("F", 99.96, 4, 1).out, " 100");
}

TEST_F(NumberFormats, ScientificMatchesTheReferenceWithASignPlaceReserved) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-120, 120);
  for (int i = 0; i < 2000; ++i) {
    const double v = unit(rng) * std::pow(10.0, exponent(rng));
    const int e = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    for (const int w : {7, 8, 12, 20, 32}) {
      // Leave out values whose rounding moves the exponent: the text of
      // the reference's precision would then be one character longer.
      const int decimals = std::max(w - 7 - (std::abs(e) >= 99 ? 1 : 0), 0);
      const std::string text = sci_away(v, decimals);
      if (static_cast<int>(text.size()) > w || std::abs(e) == 99 || std::abs(e) == 100) continue;
      ASSERT_EQ(put_num("E", v, w, 0).out, right(text, w)) << "v=" << v << " w=" << w;
    }
    if (std::abs(e) < 99)
      ASSERT_EQ(put_num("E", v, 12, 2).out, right(sci_away(v, 2), 12)) << "v=" << v;
  }
  // Just below a power of ten the exponent is easily one off: 10^k less 0.7
  // units of the digit after the last shown is 9.99...99E(k-1).
  for (int k = -30; k <= 30; ++k) {
    for (int decimals = 0; decimals <= 25; ++decimals) {
      const double p = std::pow(10.0, k);
      const double near = p * (1 - 7 * std::pow(10.0, -decimals - 2));
      const int w = decimals + 7;
      for (const double v : {std::nextafter(p, 0.0), p, near}) {
        ASSERT_EQ(put_num("E", v, w, 0).out, right(sci_away(v, decimals), w))
            << "v=" << v << " w=" << w;
      }
    }
  }
  EXPECT_EQ(put_num("E", 1e100, 12, 0).out, " 1.0000E+100");
  EXPECT_EQ(put_num("E", -0.0, 10, 0).out, " 0.000E+00");
  EXPECT_EQ(put_num("E", 123, 5, 0).out, "*****");
}

// n + 0.5 shown with as many digits as n has is exactly halfway.
TEST_F(NumberFormats, ScientificRoundsEveryHalfAwayFromZero) {
  for (int n = 1; n < 100000; n += 7) {
    for (const double v : {n + 0.5, -(n + 0.5)}) {
      const int decimals = static_cast<int>(std::to_string(n).size()) - 1;
      const int w = decimals + 7;
      ASSERT_EQ(put_num("E", v, w, 0).out, right(sci_away(v, decimals), w)) << "v=" << v;
    }
  }
}

TEST_F(NumberFormats, HexShowsTheBitsAtWidth16AndTheIntegerBelow) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 500; ++i) {
    const uint64_t bits = rng();
    double v = 0;
    memcpy(&v, &bits, sizeof v);
    char text[17];
    snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
    ASSERT_EQ(put_num("HEX", v, 16, 0).out, text);
    ASSERT_EQ(put_num("HEX", v, -1, 0, 16).out, text) << "the default width is 16";
  }
  const FormatCase cases[] = {
      {"HEX", 255, 4, 0, "00FF"},
      {"HEX", -1, 4, 0, "FFFF"},
      {"HEX", 65535, 4, 0, "FFFF"},
      {"HEX", 65536, 4, 0, "****"},
      {"HEX", -32768, 4, 0, "8000"},
      {"HEX", -32769, 4, 0, "****"},
      {"HEX", 3.9, 4, 0, "0003"},
      {"HEX", -3.9, 4, 0, "FFFD"},
      {"HEX", kNaN, 4, 0, "   ."},
      {"HEX", kInf, 2, 0, "**"},
      {"HEX", 1e300, 15, 0, std::string(15, '*')},
      {"HEX", 1.0, 20, 0, "    3FF0000000000000"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(put_num(c.name, c.v, c.w, c.d).out, c.expected) << c.name << c.w << " of " << c.v;
  }
}

TEST_F(NumberFormats, NanAndInfinitiesHaveTheirOwnText) {
  const FormatCase cases[] = {
      {"F", kNaN, 5, 2, "    ."}, {"F", kInf, 5, 2, "    I"},    {"F", -kInf, 5, 2, "   -I"},
      {"F", -kInf, 1, 0, "*"},    {"E", kNaN, 8, 0, "       ."}, {"E", -kInf, 8, 0, "      -I"},
      {"Z", kNaN, 4, 0, "   ."},  {"Z", kInf, 4, 0, "   I"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(put_num(c.name, c.v, c.w, c.d).out, c.expected) << c.name << " of " << c.v;
  }
}

TEST_F(NumberFormats, OutputIsExactlyOutlenBytes) {
  // Shorter than the field: its first bytes; longer: blanks after it.
  EXPECT_EQ(put_num("F", 12.5, 8, 2, 5).out, "   12");
  EXPECT_EQ(put_num("F", 12.5, 6, 2, 9).out, " 12.50   ");
  EXPECT_EQ(put_num("HEX", 1.0, 16, 0, 4).out, "3FF0");
  for (const int outlen : {0, -1, -100}) {
    EXPECT_EQ(put_num("F", 12.5, 8, 2, outlen).out, "");
    EXPECT_EQ(put_num("E", 12.5, 12, 0, outlen).out, "");
  }
}

}  // namespace
}  // namespace engine_test
