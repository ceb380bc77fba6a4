// What the engine tells a host beyond a conversion's result: why an informat
// refused its text, and how long a character format's field would be.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

using devhost::engine::last_refusal;

class EngineRefusals : public EngineTest {};

// The first byte at fault is the one noted, counted from XFREQ.in; a fault
// in the text as a whole notes no byte.
TEST_F(EngineRefusals, InformatsSayWhichByteAndWhy) {
  const struct {
    const char* name;
    std::string text;
    int at;
    const char* why;
  } cases[] = {
      {"$HEX", "zz", 0, "is not a hexadecimal digit"},
      {"$HEX", "414", -1, "the digits do not make whole pairs"},
      // A wrong byte is named before an incomplete group, after outer blanks.
      {"$HEX", "  41G", 4, "is not a hexadecimal digit"},
      {"$OCTAL", "101400", 3, "begins a group above 377"},
      {"$OCTAL", "1018", 3, "is not an octal digit"},
      {"$OCTAL", "1010", -1, "the digits do not make whole groups of three"},
      {"$BINARY", "0100000x", 7, "is not a binary digit"},
      {"$BINARY", "0100", -1, "the digits do not make whole groups of eight"},
      {"$BASE64X", "Zm9v!", 4, "is not a base64 digit"},
      {"$BASE64X", "Zm9", -1, "the digits do not make whole groups of four"},
      {"$BASE64X", "Zg==Zm9v", 0, "begins a group with = out of place"},
      {"$CB", std::string("\x24\0\x24", 3), -1, "the bytes do not make whole columns of two"},
      {"$CB", std::string("\x24\0\x3F\x3F", 4), 2, "begins a column that is no character"},
      {"F", "1e400", -1, "the number is beyond the range of a double"},
      {"F", "1e", -1, "not a number: [sign]digits[.digits][E[sign]digits]"},
      {"HEX", "12G", 2, "is not a hexadecimal digit"},
      {"HEX", "12345678901234567", -1, "more than 16 hexadecimal digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.text);
    const bool numeric = c.name[0] != '$';
    const int rc = numeric ? read_num(c.name, c.text, -1).rc : read_char(c.name, c.text, -1).rc;
    EXPECT_EQ(rc, devhost::engine::kXfUnreadable);
    EXPECT_EQ(last_refusal().at, c.at);
    EXPECT_STREQ(last_refusal().why, c.why);
  }
}

// A format request with no output and a positive length writes nothing and
// counts the field of its width: with width -1, the whole encoding.
TEST_F(EngineRefusals, FormatsMeasureTheirField) {
  const struct {
    const char* name;
    std::string text;
    int w;
    int length;
  } cases[] = {
      {"$HEX", "ABCDE", -1, 10}, {"$HEX", "ABCDE", 5, 5},     {"$OCTAL", "AB", -1, 6},
      {"$BINARY", "AB", -1, 16}, {"$BASE64X", "ABCD", -1, 8}, {"$CHAR", "abc", -1, 3},
      {"$CHAR", "abc", 10, 3},   {"$UPCASE", "abc", 2, 2},    {"$HEX", "", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.text);
    XFREQ req{};
    req.w = c.w;
    req.in = c.text.data();
    req.inlen = static_cast<int>(c.text.size());
    req.outlen = 1;  // any positive length; nothing is written
    req.outused = -1;
    req.ctl = kXfCtlFormat;
    EXPECT_EQ(devhost::engine::svc_xfxbpc(&req, resolve(c.name, 'F')), 0);
    EXPECT_EQ(req.outused, c.length);
  }
}

}  // namespace
}  // namespace engine_test
