// What qvohost says beside the results: partial answers, arguments the module
// takes otherwise than written, advice that works, and why a value or an
// argument was refused, said before any input is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace e2e {
namespace {

using Process = testsupport::Exit;

Process qvohost(const std::vector<std::string>& args, const std::string& input = "") {
  return testsupport::run_command(QVOHOST_PATH, args, input,
                                  testsupport::environment_with_module(""));
}

struct Case {
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;  // the whole of standard error
};

template <size_t N>
void check_all(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args)
      trace += (a.size() > 40 ? a.substr(0, 40) + "..." : a) + " ";
    SCOPED_TRACE(trace);
    const Process r = qvohost(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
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

// A value an informat refuses is named with the byte the engine refused, by
// its place in the value, and why; or why the value as a whole.
TEST(QvohostMessages, InformatRefusalsSayWhatWasRefused) {
  const Case cases[] = {
      {{"readc", "zz", "$HEX"},
       1,
       "",
       "qvohost: cannot read value 'zz' with informat '$HEX': byte 1 'z' is not a hexadecimal "
       "digit\n"},
      {{"readc", "  41 4", "$HEX"},
       1,
       "",
       "qvohost: cannot read value '  41 4' with informat '$HEX': byte 5 ' ' is not a "
       "hexadecimal digit\n"},
      {{"readc", "414", "$HEX"},
       1,
       "",
       "qvohost: cannot read value '414' with informat '$HEX': the digits do not make whole "
       "pairs\n"},
      {{"readc", "101400", "$OCTAL"},
       1,
       "",
       "qvohost: cannot read value '101400' with informat '$OCTAL': byte 4 '4' begins a group "
       "above 377\n"},
      {{"readc", "Zm9v\t", "$BASE64X"},
       1,
       "",
       "qvohost: cannot read value 'Zm9v\\t' with informat '$BASE64X': byte 5 '\\t' is not a "
       "base64 digit\n"},
      {{"readn", "12x", "F8."},
       1,
       "",
       "qvohost: cannot read value '12x' with informat 'F8.': not a number: "
       "[sign]digits[.digits][E[sign]digits]\n"},
      {{"readn", "1e400", "F"},
       1,
       "",
       "qvohost: cannot read value '1e400' with informat 'F': the number is beyond the range of "
       "a double\n"},
      // A value shorter than the width reaches the engine as a copy.
      {{"readn", "1G", "HEX8."},
       1,
       "",
       "qvohost: cannot read value '1G' with informat 'HEX8.': byte 2 'G' is not a hexadecimal "
       "digit\n"},
  };
  check_all(cases);
}

}  // namespace
}  // namespace e2e
