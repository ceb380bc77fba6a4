// The number values fmtn takes: read correctly rounded as from_chars reads
// them, whichever path a text takes, with the engine's reading of a leading
// "+" and of a number too small for a double; the texts the informats read as
// a missing value; and why a text that is no number is refused.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "devhost/qvohost/numbers.h"
#include "tests/qvohost/command.h"

namespace qvohost_test {
namespace {

using qvohost::parse_double;

uint64_t bits(double v) {
  uint64_t b = 0;
  memcpy(&b, &v, sizeof b);
  return b;
}

// The standard library's value of a whole text, or nothing.
std::optional<double> reference(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

struct Reading {
  std::string text;
  std::optional<double> value;  // compared bit for bit
};

TEST(ParseDouble, EdgesOfTheExactPathReadAsTheLibraryReadsThem) {
  const Reading cases[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"-0.000", -0.0},
      {"+0", 0.0},
      {"+2.5", 2.5},
      {"+-2.5", std::nullopt},
      {"-+2.5", std::nullopt},
      {"5.", 5.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1.5E3", 1500.0},
      {"1.5e-3", 0.0015},
      {"1e22", 1e22},
      {"1e23", 1e23},  // 10^23 is not a double: past the exact path
      {"1e-22", 1e-22},
      {"1e-23", 1e-23},
      {"123456789012345e-37", 123456789012345e-37},
      {"1e0022", 1e22},
      {"9007199254740992", 9007199254740992.0},  // 2^53, exact
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1: a tie, to even
      {"9007199254740995", 9007199254740996.0},
      {"9007199254740993.0", 9007199254740992.0},
      {"0.9007199254740993", 0.9007199254740993},
      {"1234567890123456789", 1234567890123456789.0},  // 19 digits, above 2^53
      {"12345678901234567890", 12345678901234567890.0},
      {"18446744073709551617", 18446744073709551617.0},  // 2^64 + 1: wraps a 64-bit mantissa
      {"0.00000000000000000001", 1e-20},
      {"1e-400", 0.0},  // below a double: zero with its sign, as the engine reads it
      {"-1e-400", -0.0},
      {"1e400", std::nullopt},
      {"inf", std::numeric_limits<double>::infinity()},
      {"-inf", -std::numeric_limits<double>::infinity()},
      {"1.5x", std::nullopt},
      {"1 ", std::nullopt},
      {"1..5", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Reading& c : cases) {
    const std::optional<double> got = parse_double(c.text);
    ASSERT_EQ(got.has_value(), c.value.has_value()) << "'" << c.text << "'";
    if (got) EXPECT_EQ(bits(*got), bits(*c.value)) << "'" << c.text << "' read as " << *got;
  }
  EXPECT_TRUE(std::isnan(parse_double("nan").value_or(0)));
}

// Texts of 1 to 20 digits with a point anywhere, signs and exponents around
// the exact path's limits, against from_chars.
TEST(ParseDouble, GeneratedTextsMatchTheLibraryBitForBit) {
  std::mt19937_64 rng(20261215);
  std::uniform_int_distribution<int> digit_count(1, 20);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<int> shape(0, 7);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    const int n = digit_count(rng);
    std::string digits;
    for (int k = 0; k < n; ++k) digits.push_back(static_cast<char>('0' + digit(rng)));
    std::string text = shape(rng) < 2 ? "-" : "";
    const auto point = static_cast<size_t>(std::uniform_int_distribution<int>(0, n)(rng));
    text += digits.substr(0, point) + (point < digits.size() || shape(rng) == 0 ? "." : "") +
            digits.substr(point);
    if (shape(rng) < 3) text += (shape(rng) < 4 ? "e" : "E") + std::to_string(exponent(rng));
    const std::optional<double> expected = reference(text);
    const std::optional<double> got = parse_double(text);
    ASSERT_EQ(got.has_value(), expected.has_value()) << "'" << text << "'";
    if (!got) continue;
    ASSERT_EQ(bits(*got), bits(*expected)) << "'" << text << "' read as " << *got;
    ++checked;
  }
  EXPECT_GT(checked, 150000);
}

TEST(MissingValuesTest, AreWhatTheInformatsReadAsMissing) {
  for (const char* missing : {"", " ", "   ", ".", " . ", "nan"}) {
    SCOPED_TRACE(missing);
    const auto value = qvohost::parse_number_value(missing);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::isnan(*value));
  }
  for (const char* missing : {"", "  ", ".", "  .  "}) {
    EXPECT_TRUE(qvohost::is_missing_value(missing)) << missing;
  }
  for (const char* number : {"0", "..", ". 5", "\t", "-.", "+."}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(qvohost::is_missing_value(number));
  }
  for (const char* refused : {"..", ". 5", "\t", "-.", "+.", "x"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(qvohost::parse_number_value(refused).has_value());
    EXPECT_STREQ(qvohost::number_value_fault(refused), "not a number");
  }
}

// Numbers are read as the engine's informat reads them.
TEST(QvohostTest, NumbersReadAsTheEngineReadsThem) {
  const Case cases[] = {
      {{"fmtn", "1e-400", "F"}, 0, "           0\n", ""},
      {{"fmtn", "-1e-400", "F4.1"}, 0, " 0.0\n", ""},
      {{"fmtn", "1e308", "E10."}, 0, " 1.00E+308\n", ""},
      {{"fmtn", "inf", "F4."}, 0, "   I\n", ""},
      {{"fmtn", "1e400", "F"}, 1, "", "invalid number value '1e400'"},
      // Blanks around the number are allowed; blanks alone are a missing value.
      {{"fmtn", " 1", "F4.1"}, 0, " 1.0\n", ""},
      {{"fmtn", "  -2.5e1  ", "F6.1"}, 0, " -25.0\n", ""},
      {{"fmtn", " inf ", "F4."}, 0, "   I\n", ""},
      {{"fmtn", "   ", "F"}, 0, "           .\n", ""},
      {{"fmtn", "\t1", "F"}, 1, "", "invalid number value '\\t1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    check(c, qvohost(c.args));
  }
}

// A number value is refused with what is wrong with it.
TEST(QvohostMessages, NumberValuesSayWhyTheyAreRefused) {
  const Case cases[] = {
      // Empty, blanks and a point are missing values, as the informats read them.
      {{"fmtn", "", "F"}, 0, "           .\n", ""},
      {{"fmtn", "   ", "F"}, 0, "           .\n", ""},
      {{"fmtn", " . ", "F4."}, 0, "   .\n", ""},
      {{"fmtn", "..", "F"}, 1, "", "qvohost: invalid number value '..': not a number\n"},
      {{"fmtn", "1e400", "F"},
       1,
       "",
       "qvohost: invalid number value '1e400': out of range: beyond the largest double\n"},
      {{"fmtn", " -1.8e308 ", "F"},
       1,
       "",
       "qvohost: invalid number value ' -1.8e308 ': out of range: beyond the largest double\n"},
      {{"fmtn", "1e", "F"}, 1, "", "qvohost: invalid number value '1e': not a number\n"},
      {{"fmtn", "1 2", "F"}, 1, "", "qvohost: invalid number value '1 2': not a number\n"},
      {{"fmtn", "nan", "F4."}, 0, "   .\n", ""},
  };
  check_all(cases);
}

}  // namespace
}  // namespace qvohost_test
