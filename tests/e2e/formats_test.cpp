// Formats through the loaded module, against expectations computed here.
#include <cmath>
#include <cstring>
#include <limits>

#include "host/status.h"
#include "module_fixture.h"
#include "tests/support/encodings.h"
#include "tests/support/rounding_oracle.h"

namespace e2e {
namespace {

using testsupport::binary_of;
using testsupport::hex_of;
using testsupport::octal_of;
using testsupport::sample_bytes;

using FormatTest = ModuleTest;

// sample_bytes(300, 1) covers every byte value. One width of 300*8 = 2400 fits the longest
// encoding, binary at eight digits a byte, so hex (600) and octal (900) are not cut either.
TEST_F(FormatTest, DigitFormatsEncodeEveryByte) {
  const std::string bytes = sample_bytes(300, 1);
  const std::string width = std::to_string(bytes.size() * 8);
  struct Case {
    const char* name;
    std::string want;
  };
  const Case cases[] = {
      {"$HEX", hex_of(bytes)},
      {"$OCTAL", octal_of(bytes)},
      {"$BINARY", binary_of(bytes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A width large enough for the whole encoding, in the name and as an argument.
    TextResult r = fmtc(bytes, std::string(c.name) + width + ".");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, c.want);
    r = fmtc(bytes, c.name, {.width = static_cast<double>(c.want.size())});
    EXPECT_EQ(r.text, c.want);
  }
}

// A width cuts the digits but never pads them. "AB" stays 4142 under $HEX8 and becomes 414 under
// $HEX3; $OCTAL4 keeps the first four digits of 001002, and $BINARY5 the first five of 10000001.
TEST_F(FormatTest, DigitFormatsAreCutToTheWidth) {
  EXPECT_EQ(fmtc("AB", "$HEX8.").text, "4142");
  EXPECT_EQ(fmtc("AB", "$HEX3.").text, "414");
  EXPECT_EQ(fmtc("AB", "$HEX.").text, "41");  // no width: as long as the value
  EXPECT_EQ(fmtc("\x01\x02", "$OCTAL4.").text, "0010");
  EXPECT_EQ(fmtc("\x81", "$BINARY5.").text, "10000");
}

// RFC 4648, section 10.
TEST_F(FormatTest, Base64MatchesRfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : vectors) {
    SCOPED_TRACE(in);
    // The name is matched in either case, and without a width the whole encoding is written.
    EXPECT_EQ(fmtc(in, "$base64x.").text, out);
    EXPECT_EQ(fmtc(in, "$BASE64X" + std::to_string(std::strlen(out)) + ".").text, out);
  }
}

TEST_F(FormatTest, TextFormats) {
  struct Case {
    const char* value;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"hello", "$CHAR.", "hello"},
      {"hello", "$F3.", "hel"},
      {"hi", "$CHAR6.", "hi    "},
      {"", "$F.", ""},
      {"Mixed Case 1", "$UPCASE12.", "MIXED CASE 1"},
      {"hello", "$8.", "hello   "},  // a bare width is $F
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    const TextResult r = fmtc(c.value, c.name);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, c.want);
    // len counts the blanks added to reach the width, and is zero for an empty value under $F.
    EXPECT_EQ(r.len, static_cast<int64_t>(std::strlen(c.want)));
  }
}

// Puts blanks on the left up to width w; callers pass text no longer than w.
std::string right(const std::string& text, int w) {
  return std::string(static_cast<size_t>(w) - text.size(), ' ') + text;
}

// Zeros go after a leading minus: "-0.75" at width 12 gets seven zeros inserted at index 1, giving
// "-00000000.75".
std::string zero_padded(std::string text, int w) {
  const size_t digits_at = text[0] == '-' ? 1 : 0;
  text.insert(digits_at, static_cast<size_t>(w) - text.size(), '0');
  return text;
}

// Against printf's digits, a value exactly halfway rounded away from zero.
TEST_F(FormatTest, FixedAndScientificMatchTheReference) {
  using testsupport::fixed_away;
  using testsupport::sci_away;
  // No negative value here rounds to zero, whose sign the engine drops and printf keeps.
  const double values[] = {0.0,  1.5, -2.25, 3.14159265, 1234.5678, -0.75, 987654.321,
                           1e-7, 2.5, -2.5,  0.125,      -0.625,    2.675, 1.25};
  for (double v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(fmtn(v, "F12.3").text, right(fixed_away(v, 3), 12));
    EXPECT_EQ(fmtn(v, "F", {.width = 10, .decimals = 0}).text, right(fixed_away(v, 0), 10));
    EXPECT_EQ(fmtn(v, "Z12.2").text, zero_padded(fixed_away(v, 2), 12));
    // E in a width of 12: one place for the sign, six for "D." and "E+XX", five decimals.
    EXPECT_EQ(fmtn(v, "E12.").text, right(sci_away(v, 5), 12));
    // At width 8 the same layout leaves 8 - 1 - 6 = 1 decimal.
    EXPECT_EQ(fmtn(v, "E8.").text, right(sci_away(v, 1), 8));
  }
  EXPECT_EQ(fmtn(42.0, "8.2").text, "   42.00");  // a bare width and decimals is F
  // 2.5 rounds away from zero to 3 and 0.125 to 0.13, the same halfway rule as the loop.
  EXPECT_EQ(fmtn(2.5, "3.").text, "  3");
  EXPECT_EQ(fmtn(0.125, "6.2").text, "  0.13");
}

// At width 16 the result is the double's 64 bits as 16 hex digits, taken through memcpy.
TEST_F(FormatTest, NumberHexShowsIeeeBitsOrTheInteger) {
  for (double v : {1.0, -0.5, 6.02214076e23, std::numeric_limits<double>::denorm_min()}) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char want[17];
    (void)std::snprintf(want, sizeof want, "%016llX", static_cast<unsigned long long>(bits));
    EXPECT_EQ(fmtn(v, "HEX16.").text, want);
  }
  // Below 16 digits the integer part is shown instead: 255.9 drops its fraction to 255, written in
  // four digits as 00FF.
  EXPECT_EQ(fmtn(255.9, "HEX4.").text, "00FF");
}

TEST_F(FormatTest, TooLongNumbersLoseDecimalsThenGoToENotationThenAsterisks) {
  // 123.456 with three decimals needs seven places, one more than the width, so one decimal goes:
  // 123.46.
  EXPECT_EQ(fmtn(123.456, "F6.3").text, "123.46");
  // 12345678 needs eight places even without decimals, so it goes to E notation, right aligned in
  // six.
  EXPECT_EQ(fmtn(12345678.0, "F6.").text, " 1E+07");
  // Three places cannot hold a sign, a digit and an exponent, so the field is filled with
  // asterisks.
  EXPECT_EQ(fmtn(-12345678.0, "F3.").text, "***");
}

TEST_F(FormatTest, NanAndInfinities) {
  EXPECT_EQ(fmtn(std::nan(""), "F6.2").text, "     .");
  EXPECT_EQ(fmtn(INFINITY, "F6.2").text, "     I");
  EXPECT_EQ(fmtn(-INFINITY, "E8.").text, "      -I");
}

TEST_F(FormatTest, AlignmentSuffixes) {
  struct Case {
    const char* value;
    const char* name;
    const char* want;
  };
  // Suffix letters work in either case. -X and a bare - leave text left aligned, -L also drops
  // leading blanks, and -C puts the odd blank on the right: 7 blanks around abc in 10 give 3
  // before and 4 after.
  const Case cases[] = {
      {"abc", "$CHAR9.-R", "      abc"},   {"abc", "$CHAR9.-r", "      abc"},
      {"  abc", "$CHAR9.-L", "abc      "}, {"abc", "$CHAR10.-C", "   abc    "},
      {"abc", "$CHAR7.-X", "abc    "},     {"abc", "$CHAR7.-", "abc    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fmtc(c.value, c.name).text, c.want);
  }
  // Numbers, right aligned by default, move left or to the centre with the same suffixes.
  EXPECT_EQ(fmtn(1.5, "F8.2-L").text, "1.50    ");
  EXPECT_EQ(fmtn(1.5, "F8.2-c").text, "  1.50  ");
}

}  // namespace
}  // namespace e2e
