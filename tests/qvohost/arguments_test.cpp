// The FORMAT, WIDTH and DECIMALS arguments: a malformed one is a usage error,
// one the module refuses says which rule failed and which argument caused it,
// before any input is read; one the module takes otherwise than written (not
// given, cut to a whole number, giving way to the name's) is used as the
// module uses it, and said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qvohost/command.h"

namespace qvohost_test {
namespace {

using testsupport::Exit;

// A refused format or informat argument says which rule failed, from what
// the engine reports for the name.
TEST(QvohostTest, RefusedArgumentsSayWhy) {
  const Case cases[] = {
      {{"fmtc", "AB", "$NOSUCH"},
       1,
       "",
       "qvohost: invalid format argument '$NOSUCH': no format named '$NOSUCH'\n"},
      {{"readn", "1", "nope8."},
       1,
       "",
       "qvohost: invalid informat argument 'nope8.': no informat named 'NOPE'\n"},
      {{"fmtn", "1", "F99."},
       1,
       "",
       "qvohost: invalid format argument 'F99.': 'F' takes a width from 1 to 32, not 99\n"},
      {{"fmtn", "1", "E3."},
       1,
       "",
       "qvohost: invalid format argument 'E3.': 'E' takes a width from 7 to 32, not 3\n"},
      {{"fmtn", "1", "F", "0"},
       1,
       "",
       "qvohost: invalid width argument '0': 'F' takes a width from 1 to 32, not 0\n"},
      {{"fmtn", "1", "F32.32"},
       1,
       "",
       "qvohost: invalid format argument 'F32.32': 'F' takes decimals from 0 to 31, not 32\n"},
      {{"fmtn", "1", "F8.40"},
       1,
       "",
       "qvohost: invalid format argument 'F8.40': 'F' of width 8 takes at most 8 decimals, not "
       "40\n"},
      {{"fmtn", "1", "F", "5", "6"},
       1,
       "",
       "qvohost: invalid decimals argument '6': 'F' of width 5 takes at most 5 decimals, not 6\n"},
      {{"fmtc", "ab", "$CHAR.2"},
       1,
       "",
       "qvohost: invalid format argument '$CHAR.2': '$CHAR' takes no decimals, not 2\n"},
      {{"readc", "1", "$PHEX17."},
       1,
       "",
       "qvohost: invalid informat argument '$PHEX17.': '$PHEX' takes a width from 1 to 16, not "
       "17\n"},
      {{"fmtn", "1", "$HEX8."},
       1,
       "",
       "qvohost: invalid format argument '$HEX8.': '$HEX' is a character format: use fmtc\n"},
      {{"fmtc", "1", "E12."},
       1,
       "",
       "qvohost: invalid format argument 'E12.': 'E' is a numeric format: use fmtn\n"},
      {{"readn", "1", "$BASE64X"},
       1,
       "",
       "qvohost: invalid informat argument '$BASE64X': '$BASE64X' is a character informat: use "
       "readc\n"},
      {{"readc", "1", "E8."},
       1,
       "",
       "qvohost: invalid informat argument 'E8.': 'E' is a numeric informat: use readn\n"},
  };
  check_all(cases);
}

// A refusal names the argument that gave the value that failed, not the one
// the module marked, and where a value in the message came from.
TEST(QvohostMessages, RefusalsBlameTheArgumentThatCausedThem) {
  const Case cases[] = {
      {{"fmtn", "1", "F8.2", "1.5"},
       1,
       "",
       "qvohost: width argument '1.5' is taken as 1: the fraction is dropped\n"
       "qvohost: invalid width argument '1.5': 'F' of width 1 takes at most 1 decimals, not 2 "
       "(the decimals are the name's)\n"},
      {{"fmtn", "1", "F8.2", "1"},
       1,
       "",
       "qvohost: invalid width argument '1': 'F' of width 1 takes at most 1 decimals, not 2 (the "
       "decimals are the name's)\n"},
      // The module marks the width argument; the width that failed is the name's.
      {{"fmtn", "1", "F99.", "-3"},
       1,
       "",
       "qvohost: width argument '-3' gives way to the name's, as a negative width argument does\n"
       "qvohost: invalid format argument 'F99.': 'F' takes a width from 1 to 32, not 99\n"},
      {{"fmtn", "1", "F.20"},
       1,
       "",
       "qvohost: invalid format argument 'F.20': 'F' of width 12 takes at most 12 decimals, not "
       "20 (the width is its default)\n"},
      {{"fmtn", "1", "F", "4", "5"},
       1,
       "",
       "qvohost: invalid decimals argument '5': 'F' of width 4 takes at most 4 decimals, not 5\n"},
      // A name whose width follows from the value has no width to test.
      {{"fmtc", "ab", "$HEX.1"},
       1,
       "",
       "qvohost: invalid format argument '$HEX.1': '$HEX' takes no decimals, not 1\n"},
      {{"fmtc", "ab", "$BASE64X", "0"},
       1,
       "",
       "qvohost: invalid width argument '0': '$BASE64X' takes a width from 1 to 32767, not 0\n"},
      // Width 0 is refused by every format and informat, not only by these two.
      {{"fmtn", "5", "Z", "0"},
       1,
       "",
       "qvohost: invalid width argument '0': 'Z' takes a width from 1 to 32, not 0\n"},
      {{"readc", "QUJD", "$BASE64X", "0"},
       1,
       "",
       "qvohost: invalid width argument '0': '$BASE64X' takes a width from 1 to 32767, not 0\n"},
  };
  check_all(cases);
}

// The format, width and decimals are checked once, before any input is read,
// with the reason a value would get; no input is taken.
TEST(QvohostMessages, ABadFormatIsRefusedBeforeAnyInput) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"fmtc", "-", "$NOSUCH"},
       "qvohost: invalid format argument '$NOSUCH': no format named '$NOSUCH'\n"},
      {{"readn", "-", "$HEX"},
       "qvohost: invalid informat argument '$HEX': '$HEX' is a character informat: use readc\n"},
      {{"fmtn", "-", "F", "99"},
       "qvohost: invalid width argument '99': 'F' takes a width from 1 to 32, not 99\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    for (const std::string& input : {std::string(), std::string("AB\n1\n")}) {
      const Process r = qvohost(c.args, input);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
  }
  // The same reason for a single value.
  const Process single = qvohost({"fmtc", "AB", "$NOSUCH"});
  EXPECT_EQ(single.err, cases[0].err);
}

TEST(QvohostTest, StreamStopsAtARefusedArgument) {
  const Process r = qvohost({"fmtn", "-", "F", "99"}, "1\n2\n3\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "qvohost: invalid width argument '99': 'F' takes a width from 1 to 32, not 99\n");
}

// A WIDTH or DECIMALS the module takes as not given, cuts to a whole number
// or lets give way to the name is used as the module uses it, and said once.
TEST(QvohostMessages, ArgumentsTakenOtherwiseThanWrittenAreSaid) {
  const std::string above = ": its magnitude is above 2147483647; 'F' takes its default width 12\n";
  const Case cases[] = {
      {{"fmtn", "1", "F", "4294967296"},
       0,
       "           1\n",
       "qvohost: width argument '4294967296' is taken as not given" + above},
      {{"fmtn", "1", "F", "2147483648"},
       0,
       "           1\n",
       "qvohost: width argument '2147483648' is taken as not given" + above},
      {{"fmtn", "1", "F", "1e10"},
       0,
       "           1\n",
       "qvohost: width argument '1e10' is taken as not given" + above},
      {{"fmtn", "1", "F", "-inf"},
       0,
       "           1\n",
       "qvohost: width argument '-inf' is taken as not given" + above},
      {{"fmtn", "1", "F", "1e400"},  // beyond a double: as inf
       0,
       "           1\n",
       "qvohost: width argument '1e400' is taken as not given" + above},
      {{"fmtn", "1", "F", "-1e400"},
       0,
       "           1\n",
       "qvohost: width argument '-1e400' is taken as not given" + above},
      {{"fmtn", "1", "F", "nan"},
       0,
       "           1\n",
       "qvohost: width argument 'nan' is taken as not given: it is not a number; 'F' takes its "
       "default width 12\n"},
      {{"fmtn", "1", "F", "-1.5"},
       0,
       "           1\n",
       "qvohost: width argument '-1.5' is taken as not given: -1 stands for none; 'F' takes its "
       "default width 12\n"},
      {{"fmtn", "1", "F", "8.9"},
       0,
       "       1\n",
       "qvohost: width argument '8.9' is taken as 8: the fraction is dropped\n"},
      {{"fmtn", "1", "F6.", "-3"},
       0,
       "     1\n",
       "qvohost: width argument '-3' gives way to the name's, as a negative width argument does; "
       "the width 6 in the name is used\n"},
      {{"fmtc", "AB", "$HEX", "inf"},
       1,
       "41\n",
       "qvohost: width argument 'inf' is taken as not given: its magnitude is above 2147483647; "
       "'$HEX' takes its width from the value\n"
       "qvohost: result cut to 2 of 4 digits: without a width '$HEX' writes as many digits as "
       "the value has bytes; a width of 4 writes them all\n"},
      {{"fmtn", "1.25", "F8.1", "8", "inf"},
       0,
       "     1.3\n",
       "qvohost: decimals argument 'inf' is taken as not given: its magnitude is above "
       "2147483647; the decimals 1 in the name are used\n"},
      {{"fmtn", "1", "F", "6", "1e10"},
       0,
       "     1\n",
       "qvohost: decimals argument '1e10' is taken as not given: its magnitude is above "
       "2147483647; 'F' takes its default decimals 0\n"},
      {{"fmtn", "1", "F", "6", "2.7"},
       0,
       "  1.00\n",
       "qvohost: decimals argument '2.7' is taken as 2: the fraction is dropped\n"},
      // Taken as written: nothing to say.
      {{"fmtn", "1", "F", "6", "2"}, 0, "  1.00\n", ""},
      {{"fmtn", "1", "F", "-0"},
       1,
       "",
       "qvohost: invalid width argument '-0': 'F' takes a "
       "width from 1 to 32, not 0\n"},
  };
  check_all(cases);

  // Once per run, before any result, however many values follow.
  const Process s = qvohost({"fmtn", "-", "F", "1e10"}, "1\n2\n3\n");
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.out, "           1\n           2\n           3\n");
  EXPECT_EQ(s.err, "qvohost: width argument '1e10' is taken as not given" + above);
}

TEST(QvohostBadNumbers, MalformedWidthOrDecimalsIsAUsageError) {
  const std::vector<std::string> malformed = {"8x",   "",    "x",        "1e", "5-", "0x10",
                                              " 8",   "8 ",  "-",        "+",  ".",  "1,5",
                                              "\xff", "+-3", "\xd9\xa3", "8\t"};
  for (const std::string& text : malformed) {
    SCOPED_TRACE("[" + text + "]");
    const Exit w = qvohost({"fmtn", "1", "F", text});
    expect_failure(w, 2, "malformed width argument");
    EXPECT_EQ(w.out, "");
    const Exit d = qvohost({"fmtn", "1", "F", "8", text});
    expect_failure(d, 2, "malformed decimals argument");
    EXPECT_EQ(d.out, "");
  }
}

// A width that is not a number, infinite (or beyond a double, as 1e999),
// beyond the range of an int, or that truncates to -1 counts as not given:
// the result is the one without it.
TEST(QvohostBadNumbers, WidthsOutsideAnIntCountAsNotGiven) {
  const Exit plain = qvohost({"fmtn", "1.5", "F"});
  ASSERT_EQ(plain.exit_code, 0);
  for (const char* text : {"nan", "inf", "-inf", "1e999", "-1e999", "1e20", "2147483648",
                           "-2147483648.5", "-1", "-1.9"}) {
    SCOPED_TRACE(text);
    const Exit r = qvohost({"fmtn", "1.5", "F", text});
    expect_no_crash(r);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, plain.out);
  }
  expect_failure(qvohost({"fmtn", "1.5", "F", "-0.5"}), 1,
                 "invalid width argument '-0.5': 'F' takes a width from 1 to 32, not 0");
  expect_failure(qvohost({"fmtn", "1.5", "F", "2147483647"}), 1, "invalid width argument");
}

}  // namespace
}  // namespace qvohost_test
