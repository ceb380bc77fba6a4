// A result that lost its end, or a value an informat read only in part, is
// printed as the module gave it, with a warning that says how much was lost
// and advice that works, and exit status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qvohost/command.h"

namespace qvohost_test {
namespace {

// A result that lost its end, or a value an informat read only in part, is
// printed as the module gave it, with a warning and exit status 1.
TEST(QvohostTest, CutResultsAreReported) {
  const Case cases[] = {
      {{"--maxlen", "5", "fmtn", "123456.789", "F12.3"},
       1,
       "  123\n",
       "qvohost: result cut to 5 of 12 bytes: raise --maxlen to 12, or set a smaller width in the "
       "name\n"},
      {{"--maxlen", "3", "fmtc", "abcdef", "$CHAR."},
       1,
       "abc\n",
       "qvohost: result cut to 3 of 6 bytes: raise --maxlen to 6, or set a smaller width in the "
       "name\n"},
      {{"--fixed-buffer", "--maxlen", "3", "readc", "abcdef", "$CHAR"},
       1,
       "abc\n",
       "qvohost: result cut to 3 of 6 bytes: raise --maxlen to 6, or read less with a width in the "
       "name\n"},
      {{"--maxlen", "2", "readc", "414243", "$HEX"},
       1,
       "AB\n",
       "qvohost: result cut to 2 of 3 bytes: raise --maxlen to 3, or read less with a width in the "
       "name\n"},
      {{"readc", "41424344", "$HEX4."},
       1,
       "AB\n",
       "qvohost: value read in part: 4 of 8 bytes: set a larger width in the name, or none\n"},
      {{"readn", " 12.5", "F3."},
       1,
       "12\n",
       "qvohost: value read in part: 3 of 5 bytes: set a larger width in the name, at most 32\n"},
      {{"readn", "1" + std::string(32, '0'), "F"},
       1,
       "1e+31\n",
       "qvohost: value read in part: 32 of 33 bytes: 'F' reads at most 32\n"},
      // Whole: the width asked for, blanks left unread.
      {{"--maxlen", "5", "fmtn", "1.5", "F5.2"}, 0, " 1.50\n", ""},
      {{"fmtc", "abcdef", "$CHAR3."}, 0, "abc\n", ""},
      {{"readc", "4142   ", "$HEX4."}, 0, "AB\n", ""},
      {{"readn", "12.5   ", "F4."}, 0, "12.5\n", ""},
  };
  check_all(cases);

  // In a stream: each cut value named by its line, the stream goes on.
  const Process s = qvohost({"--maxlen", "4", "fmtc", "-", "$BASE64X."}, "ab\nabcdef\nabc\n");
  EXPECT_EQ(s.exit_code, 1);
  EXPECT_EQ(s.out, "YWI=\nYWJj\nYWJj\n");
  EXPECT_EQ(s.err,
            "qvohost: line 2: result cut to 4 of 8 bytes: raise --maxlen to 8, or set a smaller "
            "width in the name\n"
            "qvohost: 1 of 3 values cut\n");
}

// The informat's own limit: however large --maxlen, 32767 bytes come back,
// and the warning does not point at --maxlen.
TEST(QvohostTest, InformatRoomCutIsReported) {
  const std::string value(40000, 'a');
  const Process r = qvohost({"--maxlen", "100000", "readc", "-", "$CHAR"}, value + "\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, value.substr(0, 32767) + "\n");
  EXPECT_EQ(r.err,
            "qvohost: line 1: result cut to 32767 of 40000 bytes: '$CHAR' returns at most 32767 "
            "bytes, whatever --maxlen says\n"
            "qvohost: 1 of 1 values cut\n");
}

// At an informat's own room, raising --maxlen cannot help and is not advised;
// where it can, it is, and following the advice gives the whole result.
TEST(QvohostMessages, AdviceOnCutInformatResultsWorks) {
  const std::string text(40000, 'a');
  std::string hex;
  for (int i = 0; i < 40000; ++i) hex += "61";
  const struct {
    std::vector<std::string> args;
    std::string value;
    int exit_code;
    size_t out_size;
    std::string err;
  } cases[] = {
      {{"readc", "-", "$CHAR"},
       text,
       1,
       32768,
       "qvohost: line 1: result cut to 32767 of 40000 bytes: '$CHAR' returns at most 32767 "
       "bytes, whatever --maxlen says\n"},
      {{"--maxlen", "40000", "readc", "-", "$CHAR"},
       text,
       1,
       32768,
       "qvohost: line 1: result cut to 32767 of 40000 bytes: '$CHAR' returns at most 32767 "
       "bytes, whatever --maxlen says\n"},
      {{"--maxlen", "100", "readc", "-", "$F"},
       text,
       1,
       101,
       "qvohost: line 1: result cut to 100 of 40000 bytes: '$F' returns at most 32767 bytes: "
       "raise --maxlen to 32767 for that many\n"},
      {{"--maxlen", "32767", "readc", "-", "$F"},
       text,
       1,
       32768,
       "qvohost: line 1: result cut to 32767 of 40000 bytes: '$F' returns at most 32767 bytes, "
       "whatever --maxlen says\n"},
      {{"readc", "-", "$HEX"},
       hex,
       1,
       32768,
       "qvohost: line 1: result cut to 32767 of 40000 bytes: raise --maxlen to 40000, or read "
       "less with a width in the name\n"},
      {{"--maxlen", "40000", "readc", "-", "$HEX"}, hex, 0, 40001, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 3] + " " + c.args.back());
    const Process r = qvohost(c.args, c.value + "\n");
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out.size(), c.out_size);
    EXPECT_EQ(r.err, c.err + (c.err.empty() ? "" : "qvohost: 1 of 1 values cut\n"));
  }
}

// The digit formats without a width write as many digits as the value has
// bytes: said as a cut, with the width that gives every digit.
TEST(QvohostMessages, DigitFormatsWithoutAWidthSayWhatTheyLeaveOut) {
  const Case cases[] = {
      {{"fmtc", "ABCDE", "$HEX"},
       1,
       "41424\n",
       "qvohost: result cut to 5 of 10 digits: without a width '$HEX' writes as many digits as "
       "the value has bytes; a width of 10 writes them all\n"},
      {{"fmtc", "AB", "$OCTAL."},
       1,
       "10\n",
       "qvohost: result cut to 2 of 6 digits: without a width '$OCTAL' writes as many digits as "
       "the value has bytes; a width of 6 writes them all\n"},
      {{"fmtc", "A", "$binary"},
       1,
       "0\n",
       "qvohost: result cut to 1 of 8 digits: without a width '$BINARY' writes as many digits as "
       "the value has bytes; a width of 8 writes them all\n"},
      // Beyond --maxlen as well: the advice names both.
      {{"--maxlen", "3", "fmtc", "ABCDE", "$HEX"},
       1,
       "414\n",
       "qvohost: result cut to 3 of 10 digits: without a width '$HEX' writes as many digits as "
       "the value has bytes; a width of 10 writes them all, with --maxlen raised to 10\n"},
      // The advice works; a width given, by the name or WIDTH, is no cut.
      {{"fmtc", "ABCDE", "$HEX10."}, 0, "4142434445\n", ""},
      {{"fmtc", "ABCDE", "$HEX", "10"}, 0, "4142434445\n", ""},
      {{"fmtc", "ABCDE", "$HEX3."}, 0, "414\n", ""},
      // The other names whose width follows from the value lose nothing.
      {{"fmtc", "ABCDE", "$CHAR"}, 0, "ABCDE\n", ""},
      {{"fmtc", "ABCD", "$BASE64X"}, 0, "QUJDRA==\n", ""},
      {{"fmtc", "", "$HEX"}, 0, "\n", ""},
  };
  check_all(cases);

  // Once per value, by its line, in a stream.
  const Process s = qvohost({"fmtc", "-", "$HEX"}, "A\n\nAB\n");
  EXPECT_EQ(s.exit_code, 1);
  EXPECT_EQ(s.out, "4\n\n41\n");
  EXPECT_EQ(s.err,
            "qvohost: line 1: result cut to 1 of 2 digits: without a width '$HEX' writes as many "
            "digits as the value has bytes; a width of 2 writes them all\n"
            "qvohost: line 3: result cut to 2 of 4 digits: without a width '$HEX' writes as many "
            "digits as the value has bytes; a width of 4 writes them all\n"
            "qvohost: 2 of 3 values cut\n");
}

}  // namespace
}  // namespace qvohost_test
