// Numeric informats, checked against strtod, and round trips from the
// numeric formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

// A quiet NaN stands for the missing value, both as a format input and as an expected result that
// matches any NaN.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Bits are compared through memcpy, so -0.0 and 0.0 are told apart and each result must be
// bit-exact.
uint64_t bits_of(double v) {
  uint64_t bits = 0;
  memcpy(&bits, &v, sizeof bits);
  return bits;
}

// A long text by its ends and length.
std::string shown(const std::string& text) {
  // Keeps failure messages short for the million-digit texts: the first 30 bytes, the length, then
  // the last 30 bytes.
  if (text.size() <= 80) return text;
  return text.substr(0, 30) + "...(" + std::to_string(text.size()) + " bytes)..." +
         text.substr(text.size() - 30);
}

struct NumberCase {
  const char* name;
  std::string text;
  int w;
  int d;
  bool reads;
  double expected;  // compared bit for bit; kMissing stands for any NaN
};

class NumberInformats : public EngineTest {
 protected:
  // The call must succeed exactly when reads is set; on failure the value is not checked at all.
  void check(const NumberCase& c) {
    const NumberResult r = read_num(c.name, c.text, c.w, c.d);
    const std::string what = std::string(c.name) + " of '" + shown(c.text) +
                             "' w=" + std::to_string(c.w) + " d=" + std::to_string(c.d);
    ASSERT_EQ(r.rc == 0, c.reads) << what;
    if (!c.reads) return;
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(r.value)) << what << " gave " << r.value;
    } else {
      EXPECT_EQ(bits_of(r.value), bits_of(c.expected)) << what << " gave " << r.value;
    }
  }
};

TEST_F(NumberInformats, FixedReadsADecimalWithinTheWidth) {
  // With w of -1 the whole text is read. d implies decimals only when no point is written, so
  // "12345" with d=2 gives 123.45. An empty, blank or lone-point field reads as missing, not as an
  // error.
  const NumberCase cases[] = {
      {"F", "12.5", -1, 0, true, 12.5},
      {"F", "  12.5  ", 8, 0, true, 12.5},
      {"F", "12345", 5, 2, true, 123.45},
      {"F", "-12345", 6, 2, true, -123.45},
      {"F", "1.5", 3, 2, true, 1.5},  // a written point wins over the decimals
      {"F", "+3", 2, 0, true, 3},
      {"F", ".5", 2, 0, true, 0.5},
      {"F", "5.", 2, 0, true, 5},
      {"F", "-0", 2, 0, true, -0.0},
      {"F", "007", 3, 0, true, 7},
      {"F", "12345", 3, 0, true, 123},  // only the first w bytes
      {"F", "42", 5, 0, true, 42},      // w beyond the input: the input only
      {"F", "0.1000000000000000055511151231257827", -1, 0, true, 0.1},
      {"F", "123456789012345678901234567890", -1, 0, true, 123456789012345678901234567890.0},
      {"F", "", 5, 0, true, kMissing},
      {"F", "     ", 5, 0, true, kMissing},
      {"F", " . ", 3, 0, true, kMissing},
      {"", "7", 1, 0, true, 7},
      {"F", "abc", 3, 0, false, 0},
      {"F", "1 2", 3, 0, false, 0},
      {"F", "1.2.3", 5, 0, false, 0},
      {"F", "-", 1, 0, false, 0},
      {"F", "--1", 3, 0, false, 0},
      {"F", "1-", 2, 0, false, 0},
      {"F", "1,5", 3, 0, false, 0},
      {"F", "0x10", 4, 0, false, 0},
      {"F", "-.", 2, 0, false, 0},
  };
  for (const NumberCase& c : cases) check(c);
}

// F and E alike read an exponent after the digits, within the width.
TEST_F(NumberInformats, BothDecimalInformatsReadAnExponent) {
  // The name is left empty because the loop below fills in F and then E. A width that cuts into
  // the exponent, or any blank inside the number, fails the read.
  const NumberCase cases[] = {
      {"", "1e5", 8, 0, true, 100000},
      {"", "1.5E3", -1, 0, true, 1500},
      {"", "1.5E-3", -1, 0, true, 1.5e-3},
      {"", "-2e+2", -1, 0, true, -200},
      {"", " -2.5E+02 ", -1, 0, true, -250},
      {"", "1.e5", -1, 0, true, 1e5},
      {"", ".5e1", -1, 0, true, 5},
      {"", "123E2", -1, 2, true, 123},  // implied decimals apply to the mantissa
      {"", "1.5E2", -1, 2, true, 150},  // a written point wins
      {"", "42", -1, 0, true, 42},
      {"", "1e5xyz", 3, 0, true, 1e5},  // only the first w bytes
      {"", "1e-400", -1, 0, true, 0.0},
      {"", "-1e-400", -1, 0, true, -0.0},
      {"", "4.9406564584124654e-324", -1, 0, true, 4.9406564584124654e-324},
      {"", "1.7976931348623157e308", -1, 0, true, 1.7976931348623157e308},
      {"", "0e999999999999", -1, 0, true, 0.0},
      {"", "1e400", -1, 0, false, 0},
      {"", "1.8e308", -1, 0, false, 0},
      {"", "1e99999999999999999999", -1, 0, false, 0},
      {"", "1e5", 2, 0, false, 0},  // the width leaves "1e"
      {"", "15E", -1, 0, false, 0},
      {"", "1e+", -1, 0, false, 0},
      {"", "E5", -1, 0, false, 0},
      {"", ".e5", -1, 0, false, 0},
      {"", "1.5E3.1", -1, 0, false, 0},
      {"", "1e5e5", -1, 0, false, 0},
      {"", "1e+-5", -1, 0, false, 0},
      {"", "1.5 E3", -1, 0, false, 0},
      {"", "1.5E 3", -1, 0, false, 0},
      {"", "1.5E3 4", -1, 0, false, 0},
  };
  for (const char* name : {"F", "E"}) {
    // Each case is copied so that its name can be set without touching the table.
    for (NumberCase c : cases) {
      c.name = name;
      check(c);
    }
  }
}

TEST_F(NumberInformats, DecimalsReadAsStrtodReadsThem) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> length(1, 24);
  std::uniform_int_distribution<int> exponent(-330, 310);
  for (int i = 0; i < 20000; ++i) {
    std::string text = i % 2 ? "-" : "";
    const int n = length(rng);
    // A point position equal to n is never reached by the loop, so that text has no point.
    const int point = std::uniform_int_distribution<int>(0, n)(rng);
    for (int k = 0; k < n; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + digit(rng));
    }
    text += "e" + std::to_string(exponent(rng));
    const double expected = strtod(text.c_str(), nullptr);
    // Texts that overflow to infinity are skipped, since the informats refuse them (see 1e400).
    if (std::isinf(expected)) continue;
    // The texts alternate between E and F two at a time.
    check({i % 4 < 2 ? "E" : "F", text, -1, 0, true, expected});
    // Stops at the first fatal mismatch, not after 20000 failures.
    if (HasFatalFailure()) return;
  }
}

// A long exponent with many digits in the mantissa: the two combine in full,
// whatever their sizes, up to the boundaries of overflow and underflow.
TEST_F(NumberInformats, LongExponentsCombineWithTheDigitCount) {
  const std::string million(1000000, '0');
  const std::string huge(30, '9');  // an exponent beyond any integer type
  // "1" plus a million zeros is 10^1000000, so e-1000005 gives 1e-5. The digits 2.4703282292062328
  // sit just above half the smallest subnormal and round up to it; ...27 sits just below and gives
  // 0. 10^1000000 times e-100000 is 10^900000, which overflows and fails.
  const NumberCase cases[] = {
      {"", "1" + million + "e-1000005", -1, 0, true, 1e-5},
      {"", "0." + million + "1e1000002", -1, 0, true, 10},
      {"", "-0." + million + "25e1000001", -1, 0, true, -2.5},
      {"", "1" + million + "e-1000308", -1, 0, true, 1e-308},
      {"", "1" + million + "e-1000310", -1, 0, true, 1e-310},  // subnormal
      {"", "5" + million + "e-1000324", -1, 0, true, 4.9406564584124654e-324},
      {"", "2.4703282292062328" + million + "e-324", -1, 0, true, 4.9406564584124654e-324},
      {"", "2.4703282292062327" + million + "e-324", -1, 0, true, 0.0},
      {"", "2" + million + "e-1000324", -1, 0, true, 0.0},
      {"", "-1" + million + "e-1000325", -1, 0, true, -0.0},
      {"", "1" + million + "e-" + huge, -1, 0, true, 0.0},
      {"", "0." + million + "17976931348623157e1000309", -1, 0, true, 1.7976931348623157e308},
      {"", "0." + million + "17976931348623159e1000309", -1, 0, false, 0},
      {"", "0." + million + "1e1000310", -1, 0, false, 0},
      {"", "0." + million + "1e" + huge, -1, 0, false, 0},
      {"", "0." + million + "1e100000", -1, 0, true, 0.0},
      {"", "1" + million + "e-100000", -1, 0, false, 0},
      {"", "1e" + huge, -1, 0, false, 0},
      {"", "1e-" + huge, -1, 0, true, 0.0},
  };
  for (const char* name : {"F", "E"}) {
    for (NumberCase c : cases) {
      c.name = name;
      check(c);
    }
  }
}

TEST_F(NumberInformats, HexReadsBitsOrAnInteger) {
  // Exactly 16 digits are the bits of the double; fewer are an unsigned integer, and 17 fail. The
  // refused first bytes are each just outside the digit and letter ranges.
  const NumberCase cases[] = {
      {"HEX", "4059000000000000", 16, 0, true, 100.0},
      {"HEX", "8000000000000000", 16, 0, true, -0.0},
      {"HEX", "FF", 2, 0, true, 255},
      {"HEX", " ff ", 4, 0, true, 255},
      {"HEX", "FFFFFFFF", 8, 0, true, 4294967295.0},
      {"HEX", "FF", 16, 0, true, 255},  // fewer than 16 digits: an integer
      {"HEX", "", 16, 0, true, kMissing},
      {"HEX", "09afAF", 6, 0, true, 0x09afaf},
      {"HEX", "G1", 2, 0, false, 0},
      {"HEX", "g1", 2, 0, false, 0},
      {"HEX", "`1", 2, 0, false, 0},
      {"HEX", "@1", 2, 0, false, 0},
      {"HEX", ":1", 2, 0, false, 0},
      {"HEX", "/1", 2, 0, false, 0},
      {"HEX", "1 2", 3, 0, false, 0},
      {"HEX", "12345678901234567", -1, 0, false, 0},
  };
  for (const NumberCase& c : cases) check(c);
}

TEST_F(NumberInformats, FormattedNumbersReadBack) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int i = 0; i < 3000; ++i) {
    // C++ % keeps the sign, so the power is between -11 and 11 and the fixed text stays short
    // enough for width 32.
    const double v = unit(rng) * std::pow(10.0, exponent(rng) % 12);
    const int d = i % 7;
    // Fixed text reads back as the number it shows.
    const std::string fixed = put_num("F", v, 32, d).out;
    // The expected value is strtod of the formatted text, not v itself, because the text keeps
    // only d decimals.
    check({"F", fixed, 32, d, true, strtod(fixed.c_str(), nullptr)});
    // Scientific text at full width carries enough digits to be exact.
    const double wide = unit(rng) * std::pow(10.0, exponent(rng));
    check({"E", put_num("E", wide, 32, 0).out, 32, 0, true, wide});
    // Hexadecimal bits are exact for every double, NaN payloads included.
    uint64_t bits = rng();
    double any = 0;
    memcpy(&any, &bits, sizeof any);
    // Random bits, NaN payloads included, must survive the trip through hex text unchanged.
    const NumberResult back = read_num("HEX", put_num("HEX", any, 16, 0).out, 16);
    EXPECT_EQ(back.rc, 0);
    EXPECT_EQ(bits_of(back.value), bits);
    // The upper 32 bits as an integer fit in 8 hex digits, so they read back through the integer
    // path.
    const auto integer = static_cast<double>(bits >> 32);
    check({"HEX", put_num("HEX", integer, 8, 0).out, 8, 0, true, integer});
    if (HasFatalFailure()) return;
  }
  // The missing value shows as "." and reads back as missing.
  check({"F", put_num("F", kMissing, 6, 2).out, 6, 2, true, kMissing});
  check({"HEX", put_num("HEX", kMissing, 4, 0).out, 4, 0, true, kMissing});
}

TEST_F(NumberInformats, ARequestWithoutRoomForTheNumberFails) {
  XFREQ req{};
  req.in = "12";
  req.inlen = 2;
  double value = 0;
  req.out = &value;
  // An output of 4 bytes has no room for a double, so the read is refused.
  req.outlen = 4;
  EXPECT_NE(devhost::engine::svc_xfxbin(&req, resolve("F", 'I')), 0);
  // A null output pointer is refused even when the length given would be enough.
  req.out = nullptr;
  req.outlen = 8;
  EXPECT_NE(devhost::engine::svc_xfxbin(&req, resolve("F", 'I')), 0);
}

}  // namespace
}  // namespace engine_test
