// Informats through the loaded module, against expectations computed here.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "host/status.h"
#include "module_fixture.h"
#include "tests/support/encodings.h"

namespace e2e {
namespace {

using testsupport::binary_of;
using testsupport::hex_of;
using testsupport::octal_of;
using testsupport::sample_bytes;

using InformatTest = ModuleTest;

TEST_F(InformatTest, DigitInformatsDecodeEveryByte) {
  const std::string bytes = sample_bytes(300, 2);
  struct Case {
    const char* name;
    std::string digits;
  };
  const Case cases[] = {
      {"$HEX", hex_of(bytes)},
      {"$OCTAL", octal_of(bytes)},
      {"$BINARY", binary_of(bytes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextResult r = readc("  " + c.digits + "   ", c.name);  // outer blanks are stripped
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, bytes);
  }
  EXPECT_EQ(readc("4a4B", "$HEX").text, "JK");
  EXPECT_EQ(readc("41424344", "$HEX4.").text, "AB");  // the width cuts the window
}

TEST_F(InformatTest, Base64DecodesRfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"Zg==", "f"},        {"Zm8=", "fo"},        {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
  };
  for (const auto& [in, out] : vectors) {
    SCOPED_TRACE(in);
    EXPECT_EQ(readc(in, "$BASE64X").text, out);
  }
}

TEST_F(InformatTest, TextAndPackedInformats) {
  EXPECT_EQ(readc("hello", "$CHAR3.").text, "hel");
  EXPECT_EQ(readc("hello", "$F.").text, "hello");
  // Packed decimal 12345C: 2w-1 digits, the sign nibble dropped.
  EXPECT_EQ(readc("\x12\x34\x5C", "$PHEX3.").text, "12345");
  EXPECT_EQ(readc("\x12\x34\x5C", "$PHEX2.").text, "123");
}

// Two bytes per card column: rows 12, 11, 0, 1, 2, 3 in bits 5..0 of the
// first byte, rows 4 to 9 in bits 5..0 of the second.
std::string column(std::initializer_list<int> rows) {
  int bits = 0;
  for (int row : rows) bits |= 1 << (row == 12 ? 11 : row == 11 ? 10 : 9 - row);
  return {static_cast<char>(bits >> 6), static_cast<char>(bits & 63)};
}

TEST_F(InformatTest, ColumnBinaryReadsTheCardCode) {
  const std::string card = column({12, 1}) + column({11, 9}) + column({0, 2}) + column({0}) +
                           column({9}) + column({}) + column({11}) + column({12, 3, 8});
  EXPECT_EQ(readc(card, "$CB8.").text, "ARS09 -.");
  EXPECT_EQ(readc(card, "$CB2.").text, "AR");
  const TextResult bad = readc(column({1, 2}), "$CB1.");  // two digit rows: no character
  EXPECT_EQ(bad.status, RC_FNC_ARGINVALID);
  EXPECT_EQ(bad.marked, 0);
}

TEST_F(InformatTest, NumericInformats) {
  struct Case {
    const char* text;
    const char* name;
    double want;
  };
  const Case cases[] = {
      {"  12.5  ", "F8.", 12.5},
      {"125", "F3.1", 12.5},
      {"-7", "F5.", -7.0},
      {"1.5E3", "E8.", 1500.0},
      {"-2.5e-2", "E10.", -0.025},
      {"12345", "F3.", 123.0},
      {"4059000000000000", "HEX16.", 100.0},
      {"FF", "HEX2.", 255.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.text);
    const NumberResult r = readn(c.text, c.name);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value, c.want);
  }
  // A short source is filled with blanks to the width, so reads the same.
  EXPECT_EQ(readn("42", "F10.").value, 42.0);
  EXPECT_TRUE(std::isnan(readn("     ", "F5.").value));  // an all-blank field is missing
}

}  // namespace
}  // namespace e2e
