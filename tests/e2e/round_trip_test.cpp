// Format then read back: what a format writes, its informat reads as it was.
#include <cmath>
#include <limits>

#include "module_fixture.h"
#include "tests/support/encodings.h"

namespace e2e {
namespace {

using testsupport::sample_bytes;

using RoundTripTest = ModuleTest;

// Each format encodes every sample and its informat must give back the same bytes. The width, 8
// bits per byte, fits $BINARY's eight digits per byte, the longest of the four, so no encoding is
// cut: 1000 bytes get a width of 8000.
TEST_F(RoundTripTest, CharacterEncodings) {
  const std::string samples[] = {sample_bytes(1, 3), sample_bytes(2, 4), sample_bytes(256, 5),
                                 sample_bytes(1000, 6)};
  for (const char* name : {"$HEX", "$OCTAL", "$BINARY", "$BASE64X"}) {
    for (const std::string& bytes : samples) {
      SCOPED_TRACE(std::string(name) + " of " + std::to_string(bytes.size()) + " bytes");
      const Spec wide{.width = 8.0 * static_cast<double>(bytes.size())};
      const TextResult encoded = fmtc(bytes, name, wide);
      ASSERT_EQ(encoded.status, 0);
      const TextResult decoded = readc(encoded.text, name);
      ASSERT_EQ(decoded.status, 0);
      EXPECT_EQ(decoded.text, bytes);
    }
  }
}

TEST_F(RoundTripTest, NumbersThroughHexAreExact) {
  const double values[] = {0.0,
                           -0.0,
                           1.0 / 3.0,
                           -1e300,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           INFINITY};
  // The values include zero of both signs, a denormal, the largest double and infinity. There is
  // no NaN, because NaN never compares equal and would fail the equality check.
  for (double v : values) {
    SCOPED_TRACE(v);
    const TextResult text = fmtn(v, "HEX16.");
    const NumberResult back = readn(text.text, "HEX16.");
    ASSERT_EQ(back.status, 0);
    // Checked separately because -0.0 == 0.0, so the equality below cannot tell the two zeros
    // apart.
    EXPECT_EQ(std::signbit(back.value), std::signbit(v));
    EXPECT_EQ(back.value, v);
  }
}

TEST_F(RoundTripTest, NumbersThroughFixedAndScientific) {
  const double values[] = {0.0, 1.5, -2.25, 1234.567891, -0.000123, 98765.4321, 1e-9, 3e15};
  for (double v : values) {
    SCOPED_TRACE(v);
    // Six decimals survive F32.6 as rounded here (no value lies halfway).
    const NumberResult fixed = readn(fmtn(v, "F32.6").text, "F32.");
    ASSERT_EQ(fixed.status, 0);
    // The expected value is v rounded to six decimals. For example, 1e-9 gives round(0.001) = 0,
    // so 0.0 is expected, and -0.000123 stays -123 / 1e6. The text is read with F32., so the
    // decimal point written into the text places the value.
    EXPECT_EQ(fixed.value, std::round(v * 1e6) / 1e6);
    // E32. keeps about 25 significant digits: more than a double holds.
    const NumberResult sci = readn(fmtn(v, "E32.").text, "E32.");
    ASSERT_EQ(sci.status, 0);
    EXPECT_EQ(sci.value, v);
  }
}

}  // namespace
}  // namespace e2e
