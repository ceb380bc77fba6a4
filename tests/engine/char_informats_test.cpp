// Character informats: decoding digits, packed decimal and punched columns.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>

#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

// check() compares only whether rc is nonzero, so any nonzero value here means failure.
constexpr int kFails = 1;

// A w of -1 reads the whole text. A w of 0 or more reads only that many leading characters, so
// "41424344" with w 4 gives "AB".
struct ReadCase {
  const char* name;
  std::string text;
  int w;
  int rc;  // 0, or kFails
  std::string expected;
};

class CharInformats : public EngineTest {
 protected:
  // A failing case is checked only for its failure; its output is not compared.
  void check(const ReadCase& c) {
    const TextResult r = read_char(c.name, c.text, c.w);
    EXPECT_EQ(r.rc != 0, c.rc != 0) << c.name << " of '" << c.text << "' w=" << c.w;
    if (c.rc == 0) EXPECT_EQ(r.out, c.expected) << c.name << " of '" << c.text << "'";
  }
};

// Blanks at either end of the digits are ignored, but a blank between digits fails. The digits
// must fill whole bytes: three for $OCTAL, eight for $BINARY, and a full quartet with padding only
// at the end for $BASE64X. $OCTAL "400" (256) is too large for a byte.
TEST_F(CharInformats, DigitInformatsDecodeTheirDigitsAndRefuseOthers) {
  const ReadCase cases[] = {
      {"$HEX", "414243", -1, 0, "ABC"},
      {"$HEX", "4a4B", -1, 0, "JK"},
      {"$HEX", "  41  ", -1, 0, "A"},
      {"$HEX", "", -1, 0, ""},
      {"$HEX", "    ", -1, 0, ""},
      {"$HEX", "41424344", 4, 0, "AB"},
      {"$HEX", "414", -1, kFails, ""},
      {"$HEX", "4G", -1, kFails, ""},
      {"$HEX", "41 42", -1, kFails, ""},
      // The ends of each digit range, and the bytes just outside them.
      {"$HEX", "0009aAfF6f", -1, 0, std::string("\x00\x09\xaa\xff\x6f", 5)},
      {"$HEX", "/0", -1, kFails, ""},
      {"$HEX", ":0", -1, kFails, ""},
      {"$HEX", "@0", -1, kFails, ""},
      {"$HEX", "G0", -1, kFails, ""},
      {"$HEX", "`0", -1, kFails, ""},
      {"$HEX", "g0", -1, kFails, ""},
      {"$OCTAL", "101102", -1, 0, "AB"},
      {"$OCTAL", "377000", -1, 0, std::string("\xff\x00", 2)},
      {"$OCTAL", "400", -1, kFails, ""},
      {"$OCTAL", "108", -1, kFails, ""},
      {"$OCTAL", "10", -1, kFails, ""},
      {"$BINARY", "0100000101000010", -1, 0, "AB"},
      {"$BINARY", "11111111", -1, 0, "\xff"},
      {"$BINARY", "0100000", -1, kFails, ""},
      {"$BINARY", "01000002", -1, kFails, ""},
      {"$BASE64X", "Zm9vYmFy", -1, 0, "foobar"},
      {"$BASE64X", "Zm9vYg==", -1, 0, "foob"},
      {"$BASE64X", "Zm9vYmE=", -1, 0, "fooba"},
      {"$BASE64X", "Zg=", -1, kFails, ""},
      {"$BASE64X", "Z===", -1, kFails, ""},
      {"$BASE64X", "Zg=a", -1, kFails, ""},
      {"$BASE64X", "Zg==Zg==", -1, kFails, ""},
      {"$BASE64X", "Zm9v!A==", -1, kFails, ""},
      {"$BASE64X", "Zm 9", -1, kFails, ""},
  };
  for (const ReadCase& c : cases) check(c);
}

TEST_F(CharInformats, Base64DecodesTheRfcVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, encoded] : vectors) check({"$BASE64X", encoded, -1, 0, bytes});
}

// The fixed seed gives the same bytes on every run. An outlen of 8 * len + 4 leaves room for
// $BINARY's eight digits per byte. Reading back with len + 1 leaves space for one byte too many,
// so an over-long result would not match. For len 0 the output is all blanks, find_last_not_of
// gives npos, and npos + 1 wraps to 0, so an empty string is read.
TEST_F(CharInformats, DigitFormatsReadBackToTheSameBytes) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const char* name : {"$HEX", "$OCTAL", "$BINARY", "$BASE64X"}) {
    for (int len = 0; len < 40; ++len) {
      std::string bytes;
      for (int i = 0; i < len; ++i) bytes += static_cast<char>(byte(rng));
      const TextResult digits = put_char(name, bytes, -1, 8 * len + 4);
      const std::string trimmed = digits.out.substr(0, digits.out.find_last_not_of(' ') + 1);
      const TextResult back = read_char(name, trimmed, -1, len + 1);
      EXPECT_EQ(back.rc, 0) << name;
      EXPECT_EQ(back.out, bytes) << name << " of " << len << " bytes";
    }
  }
}

// Blanks inside the width are kept as text. A width past the end of the text reads only what is
// there.
TEST_F(CharInformats, TextIsReadWithinTheWidth) {
  const ReadCase cases[] = {
      {"$F", "  abc ", -1, 0, "  abc "},
      {"$CHAR", "  abc ", 3, 0, "  a"},
      {"$F", "", -1, 0, ""},
      {"$CHAR", "abc", 10, 0, "abc"},
      {"$", "whole text", -1, 0, "whole text"},
  };
  for (const ReadCase& c : cases) check(c);
}

// The output is cut, not refused: the 3-byte $PHEX field decodes to "12345" and keeps only "12".
// With an outlen of 0 or -1, a good read still succeeds and writes nothing.
TEST_F(CharInformats, OutputStopsAtOutlen) {
  EXPECT_EQ(read_char("$HEX", "41424344", -1, 2).out, "AB");
  EXPECT_EQ(read_char("$CHAR", "abcdef", -1, 4).out, "abcd");
  EXPECT_EQ(read_char("$PHEX", "\x12\x34\x5C", 3, 2).out, "12");
  for (const int outlen : {0, -1}) {
    EXPECT_EQ(read_char("$BASE64X", "Zm9vYmFy", -1, outlen).rc, 0);
    EXPECT_EQ(read_char("$F", "abc", -1, outlen).out, "");
    // A bad digit still fails when nothing could be written.
    EXPECT_NE(read_char("$HEX", "4G", -1, outlen).rc, 0);
  }
}

// A request with no output area but a positive length counts the whole
// result, so that a host can tell how much a cut result lost.
TEST_F(CharInformats, NullOutputCountsTheWholeResult) {
  const struct {
    const char* name;
    std::string text;
    int w;
    int rc;
    // The expected outused: the full decoded length, not the 1 given as outlen.
    int length;
  } cases[] = {
      {"$CHAR", "abcdef", -1, 0, 6},      {"$CHAR", "abcdef", 4, 0, 4},
      {"$HEX", " 414243 ", -1, 0, 3},     {"$BASE64X", "Zm9vYg==", -1, 0, 4},
      {"$PHEX", "\x12\x34\x5C", 3, 0, 5}, {"$CB", std::string("\x24\0\0\x01", 4), -1, 0, 2},
      {"$HEX", "4G", -1, kFails, 0},
  };
  // The request is zero-initialised, so it has no output area. For example, " 414243 " counts 3
  // bytes, the 3-byte $PHEX field counts its 5 digits, and the 4 $CB bytes count 2 columns, 'A'
  // and '9'.
  for (const auto& c : cases) {
    XFREQ req{};
    req.w = c.w;
    req.in = c.text.data();
    req.inlen = static_cast<int>(c.text.size());
    req.outlen = 1;  // any positive length; nothing is written
    const int rc = devhost::engine::svc_xfxbic(&req, resolve(c.name, 'I'));
    EXPECT_EQ(rc != 0, c.rc != 0) << c.name;
    if (c.rc == 0) EXPECT_EQ(req.outused, c.length) << c.name;
  }
}

// Each byte gives two hex digits and the last one is dropped. Three bytes give 6 - 1 = 5 digits.
// With w 2, four digits are read and "123" remains. A through F are kept as letters, so "\xAB\xCD"
// gives "ABC".
TEST_F(CharInformats, PackedHexDropsTheSignNibble) {
  const ReadCase cases[] = {
      {"$PHEX", "\x12\x34\x5C", 3, 0, "12345"},
      {"$PHEX", "\x12\x34\x5C", 2, 0, "123"},
      {"$PHEX", "\x01\x9D", -1, 0, "019"},
      {"$PHEX", "\xAB\xCD", 2, 0, "ABC"},
      {"$PHEX", "\x7F", 1, 0, "7"},
      {"$PHEX", "", 1, 0, ""},
  };
  for (const ReadCase& c : cases) check(c);
}

// One card column: the rows punched, as two bytes of six rows each.
std::string column(std::initializer_list<int> rows) {
  const int first_rows[] = {12, 11, 0, 1, 2, 3};
  const int second_rows[] = {4, 5, 6, 7, 8, 9};
  int first = 0;
  int second = 0;
  for (const int row : rows) {
    for (int bit = 0; bit < 6; ++bit) {
      if (first_rows[bit] == row) first |= 1 << (5 - bit);
      if (second_rows[bit] == row) second |= 1 << (5 - bit);
    }
  }
  return {static_cast<char>(first), static_cast<char>(second)};
}

TEST_F(CharInformats, ColumnBinaryReadsTheCardCode) {
  struct Punched {
    char c;
    std::initializer_list<int> rows;
  };
  const Punched code[] = {
      {' ', {}},         {'0', {0}},        {'5', {5}},        {'9', {9}},        {'A', {12, 1}},
      {'I', {12, 9}},    {'J', {11, 1}},    {'R', {11, 9}},    {'S', {0, 2}},     {'Z', {0, 9}},
      {'&', {12}},       {'-', {11}},       {'/', {0, 1}},     {'.', {12, 3, 8}}, {'<', {12, 4, 8}},
      {'(', {12, 5, 8}}, {'+', {12, 6, 8}}, {'|', {12, 7, 8}}, {'!', {11, 2, 8}}, {'$', {11, 3, 8}},
      {'*', {11, 4, 8}}, {')', {11, 5, 8}}, {';', {11, 6, 8}}, {',', {0, 3, 8}},  {'%', {0, 4, 8}},
      {'_', {0, 5, 8}},  {'>', {0, 6, 8}},  {'?', {0, 7, 8}},  {':', {2, 8}},     {'#', {3, 8}},
      {'@', {4, 8}},     {'\'', {5, 8}},    {'=', {6, 8}},     {'"', {7, 8}},
  };
  std::string punched;
  std::string text;
  for (const Punched& p : code) {
    punched += column(p.rows);
    text += p.c;
  }
  // A width of 3 gives the first three characters.
  check({"$CB", punched, -1, 0, text});
  check({"$CB", punched, 3, 0, text.substr(0, 3)});
  // H is 12-8, E is 12-5, L is 11-3 and O is 11-6.
  const std::string hello =
      column({12, 8}) + column({12, 5}) + column({11, 3}) + column({11, 3}) + column({11, 6});
  check({"$CB", hello, -1, 0, "HELLO"});

  // Each bad column follows a valid 'A', so the failure comes from the second column. 0x40 is a
  // bit above the six row bits, and a single byte is half a column.
  const std::string a = column({12, 1});
  check({"$CB", a + column({1, 2}), -1, kFails, ""});              // two digit rows
  check({"$CB", a + column({12, 11, 0, 1}), -1, kFails, ""});      // no such character
  check({"$CB", a + std::string("\x40\x00", 2), -1, kFails, ""});  // a high bit
  check({"$CB", a + "\x01", -1, kFails, ""});                      // half a column
}

}  // namespace
}  // namespace engine_test
