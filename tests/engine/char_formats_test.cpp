// Character formats, with expected digits computed from the bytes by the
// tests' reference encodings and base64 taken from the RFC 4648 test vectors.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/engine/engine_fixture.h"
#include "tests/support/encodings.h"

namespace engine_test {
namespace {

using testsupport::binary_of;
using testsupport::hex_of;
using testsupport::octal_of;

// The field of width w (the natural length when w is negative), then the
// output: the first outlen bytes of the field, blanks beyond it.
std::string fitted(const std::string& natural, int w, int outlen) {
  std::string field = natural;
  if (w >= 0) field.resize(static_cast<size_t>(w), ' ');
  field.resize(static_cast<size_t>(outlen > 0 ? outlen : 0), ' ');
  return field;
}

struct Shape {
  int w;
  int outlen;
};

// Widths and output lengths around the natural length n of the encoding.
std::vector<Shape> shapes(int n) {
  return {{-1, n}, {n, n}, {n, n + 3}, {n + 4, n + 4}, {n + 4, n}, {n - 1, n - 1},
          {1, 1},  {0, 0}, {0, 2},     {-1, 0},        {n, 0},     {n, -5}};
}

class CharFormats : public EngineTest {
 protected:
  void check_all_shapes(const std::string& name, const std::string& value,
                        const std::string& natural) {
    for (const Shape& s : shapes(static_cast<int>(natural.size()))) {
      if (s.w < -1) continue;
      const TextResult r = put_char(name, value, s.w, s.outlen);
      EXPECT_EQ(r.rc, 0);
      EXPECT_EQ(r.out, fitted(natural, s.w, s.outlen))
          << name << " of '" << value << "' w=" << s.w << " outlen=" << s.outlen;
    }
  }
};

TEST_F(CharFormats, DigitEncodingsShowEveryByte) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  for (const std::string& value :
       {std::string("AB"), std::string("\x00\xff\x7f", 3), all_bytes, std::string()}) {
    check_all_shapes("$HEX", value, hex_of(value));
    check_all_shapes("$OCTAL", value, octal_of(value));
    check_all_shapes("$BINARY", value, binary_of(value));
  }
}

TEST_F(CharFormats, Base64MatchesTheRfcVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [value, encoded] : vectors) check_all_shapes("$BASE64X", value, encoded);
  check_all_shapes("$BASE64X", std::string("\xfb\xff\xbf", 3), "+/+/");
}

TEST_F(CharFormats, TextIsPaddedOrCutToTheWidth) {
  for (const std::string& value : {std::string("hello"), std::string(" a b "), std::string()}) {
    check_all_shapes("$F", value, value);
    check_all_shapes("$CHAR", value, value);
  }
  check_all_shapes("$UPCASE", "mixed Case 123 \xe9z", "MIXED CASE 123 \xe9Z");
}

}  // namespace
}  // namespace engine_test
