// The qvohost command, run as a process.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "devhost/loader/elf_file.h"
#include "devhost/loader/loader.h"
#include "devhost/loader/sha256.h"
#include "devhost/runtime/host.h"
#include "tests/support/run_command.h"

namespace e2e {
namespace {

using Process = testsupport::Exit;

// Runs qvohost with `args`, `input` on standard input and QVO_MODULE set to
// `module_env` (unset when empty).
Process qvohost(const std::vector<std::string>& args, const std::string& input = "",
                const std::string& module_env = "") {
  // Every run goes through run_command without a redirect, so the helper's own pipes carry
  // standard input and output; only UnwritableOutputAndUnreadableInputFail passes a Redirect
  // instead.
  return testsupport::run_command(QVOHOST_PATH, args, input,
                                  testsupport::environment_with_module(module_env));
}

// One row of a table-driven test: the arguments, the exit status expected, the exact standard
// output, and a piece of standard error.
struct Case {
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;  // a part of standard error; empty: standard error is empty
};

// Standard output must match byte for byte, while standard error is only searched for c.err, so a
// row need not restate a whole message; an empty c.err demands a silent run, so no row can let a
// stray warning through.
void check(const Case& c, const Process& r) {
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.out);
  if (c.err.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    // Streaming r.err into the failure shows the whole message in the test log, not just the piece
    // that was missing.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// Each row writes or reads one value from the command line; width and decimals come either in the
// name, as "$HEX8." or "F8.2", or as the WIDTH and DECIMALS operands, and the two spellings must
// give the same output.
TEST(QvohostTest, SingleValues) {
  // Worked case: 0.125 is exact in binary, so with 6.2 its half rounds away from zero to 0.13, and
  // the four digits and point are padded to six columns with two blanks.
  const Case cases[] = {
      {{"fmtc", "AB", "$HEX8."}, 0, "4142\n", ""},
      {{"fmtc", "AB", "$HEX", "8"}, 0, "4142\n", ""},
      {{"fmtn", "-3.14159", "F8.2"}, 0, "   -3.14\n", ""},
      {{"fmtn", "1.5", "F", "8", "3"}, 0, "   1.500\n", ""},
      {{"fmtn", "2.5", "3."}, 0, "  3\n", ""},  // halves round away from zero
      {{"fmtn", "-2.5", "3."}, 0, " -3\n", ""},
      {{"fmtn", "0.125", "6.2"}, 0, "  0.13\n", ""},
      {{"readc", "4142", "$HEX4."}, 0, "AB\n", ""},
      {{"readn", " 12.5", "F8."}, 0, "12.5\n", ""},
      {{"readn", "0.1", "F8."}, 0, "0.1\n", ""},  // shortest round-trip form
      {{"readn", "1e5", "8."}, 0, "100000\n", ""},
      {{"readn", "1.5E-3", "F8."}, 0, "0.0015\n", ""},
      {{"readn", "-2e+2", "F8."}, 0, "-200\n", ""},
      {{"readn", "1e20", "F8."}, 0, "1e+20\n", ""},  // exponent form from 1e17 up
      {{"--show", "fmtc", "ab", "$CHAR5."}, 0, "[ab   ] status=0\n", ""},
      {{"--fixed-buffer", "--maxlen", "4", "fmtc", "AB", "$HEX4."}, 0, "4142\n", ""},
      {{"--fixed-buffer", "fmtc", "AB", "$HEX4."}, 0, "4142\n", ""},
      {{"--locale-routines", "fmtc", "ab", "$upcase2."}, 0, "AB\n", ""},
      {{"--keep-handles", "fmtc", "ab", "$CHAR2.-r"}, 0, "ab\n", ""},
      {{"--", "fmtn", "-1", "F4."}, 0, "  -1\n", ""},
  };
  for (const Case& c : cases) {
    // The last argument is the format name or a width, enough to tell a failing row apart in the
    // log.
    SCOPED_TRACE(c.args.back());
    check(c, qvohost(c.args));
  }
}

// The exit statuses split by cause: 1 for a value, format or argument that is refused, 2 for a
// command line that cannot be parsed, 3 for a module that cannot be found or loaded.
TEST(QvohostTest, ErrorsAreNamedAndExitNonzero) {
  // The --show row shows that on a refusal the status line still reaches standard output, while
  // the value is named on standard error.
  const Case cases[] = {
      {{"fmtn", "1", "F", "99999"}, 1, "", "invalid width argument '99999'"},
      {{"fmtn", "1", "F", "5", "6"}, 1, "", "invalid decimals argument '6'"},
      {{"fmtc", "AB", "$NOSUCH"}, 1, "", "invalid format argument '$NOSUCH'"},
      {{"readn", "1", "$HEX"}, 1, "", "invalid informat argument '$HEX'"},
      {{"readc", "4G", "$HEX"}, 1, "", "cannot read value '4G' with informat '$HEX'"},
      {{"readn", "abc", "F8."}, 1, "", "cannot read value 'abc'"},
      {{"--show", "readc", "4G", "$HEX"}, 1, "status=0x0001D804 marked=0\n", "'4G'"},
      {{"fmtn", "abc", "F8."}, 1, "", "invalid number value 'abc'"},
      {{"fmtn", "1e400", "F8."}, 1, "", "invalid number value '1e400'"},
      {{"fmtn", "1", "F", "8x"}, 2, "", "malformed width argument '8x': not a number"},
      {{"fmtn", "1", "F", ""}, 2, "", "malformed width argument"},
      {{"fmtn", "1", "F", "8", "2.5.1"},
       2,
       "",
       "malformed decimals argument '2.5.1': not a number"},
      {{"--maxlen", "-1", "fmtc", "a", "$F"},
       2,
       "",
       "invalid --maxlen '-1': not a whole number from 0 to 2147483647"},
      {{"--maxlen"}, 2, "", "--maxlen needs a value"},
      {{"fmtc", "a"}, 2, "", "fmtc takes VALUE FORMAT"},
      {{"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
      {{"--frobnicate", "fmtc", "a", "$F"},
       2,
       "",
       "unknown option '--frobnicate': a value that begins with - goes after --"},
      {{}, 2, "", "no command given"},
      {{"--module", "/nonexistent.so", "fmtc", "a", "$F"}, 3, "", "No such file or directory"},
      {{"--module", BROKEN_EYECATCHER_PATH, "fmtc", "a", "$F"}, 3, "", "eye-catcher"},
      {{"--module", BROKEN_WILD_SLOT_PATH, "fmtn", "1", "F8."},
       3,
       "",
       "the function table holds an address outside the module's code"},
  };
  for (const Case& c : cases) {
    // Each expected piece of standard error differs from every other row's, so it serves as the
    // row's name in the trace.
    SCOPED_TRACE(c.err);
    check(c, qvohost(c.args));
  }
}

// A refused format or informat argument says which rule failed, from what
// the engine reports for the name.
TEST(QvohostTest, RefusedArgumentsSayWhy) {
  // These rows expect the whole of standard error, so the rule after the colon (a range, the
  // decimals limit, the wrong kind of format) is pinned exactly; 'nope8.' is reported as 'NOPE',
  // upper-cased and without its width.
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    // Compared exactly rather than through check(), which would accept any message containing the
    // expected text.
    const Process r = qvohost(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Every message shows a user's text the same way: in quotes, control bytes
// escaped (a NUL does not end it), long texts shortened with their length.
TEST(QvohostTest, MessagesQuoteValues) {
  // A quote inside the text is escaped as \', and a text over 64 bytes is shown as its first 64
  // bytes, then ... and the full length: 70 nines plus 'x' make 71 bytes.
  const Case cases[] = {
      {{"fmtn", "12", "F'8"}, 1, "", "invalid format argument 'F\\'8': no format named 'F\\''"},
      {{"fmtn", " 1 2 ", "F"}, 1, "", "invalid number value ' 1 2 '"},
      {{"fmtn", std::string(70, '9') + "x", "F"},
       1,
       "",
       "invalid number value '" + std::string(64, '9') + "'... (71 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    check(c, qvohost(c.args));
  }
  // The line holds a NUL, tab, quote, backslash and CR before its newline; the CR is dropped in
  // newline mode, the NUL is shown as \x00, and the engine refuses byte 2, the NUL, since 'a' is a
  // hexadecimal digit.
  const Process r = qvohost({"readc", "-", "$HEX"}, std::string("a\0b\t'\\\r\n", 8));
  EXPECT_EQ(r.err,
            "qvohost: line 1: cannot read value 'a\\x00b\\t\\'\\\\' with informat '$HEX': byte 2 "
            "'\\x00' is not a hexadecimal digit\n"
            "qvohost: 1 of 1 values failed\n");
}

// A result that lost its end, or a value an informat read only in part, is
// printed as the module gave it, with a warning and exit status 1.
TEST(QvohostTest, CutResultsAreReported) {
  // Two shortfalls are told apart: "result cut" when --maxlen is smaller than the result, with
  // advice that differs for writing (a smaller width) and reading (read less), and "value read in
  // part" when the informat's width stops short of the value's end. Worked case: F12.3 makes "
  // 123456.789", 12 bytes, and --maxlen 5 keeps "  123"; 33 bytes of "1" and zeros read by F stop
  // at 32, giving 1e+31.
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
  for (const Case& c : cases) {
    // The command sits three from the end in every row, so the trace reads as command and format.
    SCOPED_TRACE(c.args[c.args.size() - 3] + " " + c.args.back());
    const Process r = qvohost(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }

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
  // 40000 bytes exceed the 32767 that $CHAR returns, so even --maxlen 100000 leaves 32767 bytes
  // and the newline on output.
  const std::string value(40000, 'a');
  const Process r = qvohost({"--maxlen", "100000", "readc", "-", "$CHAR"}, value + "\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, value.substr(0, 32767) + "\n");
  EXPECT_EQ(r.err,
            "qvohost: line 1: result cut to 32767 of 40000 bytes: '$CHAR' returns at most 32767 "
            "bytes, whatever --maxlen says\n"
            "qvohost: 1 of 1 values cut\n");
}

// In line mode a result holding a newline would split: it is withheld as a
// failed value; the lines still match the input. A single value prints whole.
TEST(QvohostTest, ResultsHoldingANewline) {
  const Process r = qvohost({"readc", "-", "$HEX"}, "0A41\n42\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\nB\n");
  EXPECT_EQ(r.err,
            "qvohost: line 1: result not printed: it holds a newline (byte 1 of 2); -z ends values "
            "and results with a NUL instead\n"
            "qvohost: 1 of 2 values failed\n");
  const Process show = qvohost({"--show", "readc", "-", "$HEX"}, "0A41\n");
  // With --show the withheld result appears as empty brackets marked not printed.
  EXPECT_EQ(show.out, "[] status=0 not printed\n");

  // A single value has no lines to keep in step, so its newline byte is printed.
  const Process single = qvohost({"readc", "0A41", "$HEX"});
  EXPECT_EQ(single.exit_code, 0);
  EXPECT_EQ(single.out, "\nA\n");

  // With -z the same values pass, each result ended by a NUL; a NUL in a
  // result is what fails there. No CR is dropped.
  using namespace std::string_literals;
  // Under -z values end at a NUL: "0A41" passes since a newline is harmless there, "42\r" keeps
  // its CR and fails as a hexadecimal digit, and "0041" reads to a NUL byte and is withheld;
  // output is "\nA" then one NUL per value, three in all.
  const Process z = qvohost({"-z", "readc", "-", "$HEX"}, "0A41\0\x34\x32\r\0"s + "0041\0"s);
  EXPECT_EQ(z.exit_code, 1);
  EXPECT_EQ(z.out, "\nA\0\0\0"s);
  EXPECT_NE(z.err.find("qvohost: line 2: cannot read value '42\\r'"), std::string::npos) << z.err;
  EXPECT_NE(z.err.find("qvohost: line 3: result not printed: it holds a NUL"), std::string::npos)
      << z.err;
  // The last value "CD" has no closing NUL yet still counts, and each of the two results is ended
  // by one.
  const Process zok = qvohost({"--zero-terminated", "fmtc", "-", "$HEX4."}, "AB\0CD"s);
  EXPECT_EQ(zok.exit_code, 0);
  EXPECT_EQ(zok.out,
            "4142\0"
            "4344\0"s);
}

// Numbers are read as the engine's informat reads them.
TEST(QvohostTest, NumbersReadAsTheEngineReadsThem) {
  // Underflow reads as zero, while overflow, 1e400, is refused; infinity prints as I. A tab is not
  // a blank here, so "\t1" is refused and the tab is shown escaped.
  const Case cases[] = {
      {{"fmtn", "1e-400", "F"}, 0, "           0\n", ""},
      {{"fmtn", "-1e-400", "F4.1"}, 0, " 0.0\n", ""},
      {{"fmtn", "1e308", "E10."}, 0, " 1.00E+308\n", ""},
      {{"fmtn", "inf", "F4."}, 0, "   I\n", ""},
      {{"fmtn", "1e400", "F"}, 1, "", "invalid number value '1e400'"},
      // Blanks around the number are allowed; blanks alone are a missing value.
      {{"fmtn", " 1", "F4.1"}, 0, " 1.0\n", ""},
      {{"fmtn", "  -2.5e1  ", "F6.1"}, 0, " -25.0\n", ""},
      {{"fmtn", " inf ", "F4."}, 0, "   I\n", ""},
      {{"fmtn", "   ", "F"}, 0, "           .\n", ""},
      {{"fmtn", "\t1", "F"}, 1, "", "invalid number value '\\t1'"},
  };
  for (const Case& c : cases) {
    // The value itself is the trace, since each row's value differs.
    SCOPED_TRACE(c.args[1]);
    check(c, qvohost(c.args));
  }
}

TEST(QvohostTest, StreamsStandardInputAndReportsBadLines) {
  // Five lines: "zz" fails and leaves an empty output line, the empty line reads to an empty
  // result, "43\r\n" loses its CR, and "44" counts though no newline ends it.
  const Process r = qvohost({"readc", "-", "$HEX"}, "4142\nzz\n\n43\r\n44");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "AB\n\n\nC\nD\n");  // a failed line gives an empty line
  EXPECT_EQ(r.err,
            "qvohost: line 2: cannot read value 'zz' with informat '$HEX': byte 1 'z' is not a "
            "hexadecimal digit\n"
            "qvohost: 1 of 5 values failed\n");

  // A value that does not parse as a number never reaches the module, as its --show line says;
  // -2.25 in F6.1 rounds away from zero to -2.3.
  const Process n = qvohost({"--show", "fmtn", "-", "F6.1"}, "1\n-2.25\nx\n");
  EXPECT_EQ(n.exit_code, 1);
  EXPECT_EQ(n.out, "[   1.0] status=0\n[  -2.3] status=0\n[] not passed to the module\n");
  EXPECT_EQ(n.err,
            "qvohost: line 3: invalid number value 'x': not a number\n"
            "qvohost: 1 of 3 values failed\n");

  // readn writes each number in its shortest form, not in the style of the E informat that read
  // it.
  const Process ok = qvohost({"readn", "-", "E10."}, "1\n2.5\n-3e2\n");
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, "1\n2.5\n-300\n");
  EXPECT_EQ(ok.err, "");
}

TEST(QvohostTest, StreamStopsAtARefusedArgument) {
  // Width 99 is refused before any line is read: no output and one message, not one per line.
  const Process r = qvohost({"fmtn", "-", "F", "99"}, "1\n2\n3\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "qvohost: invalid width argument '99': 'F' takes a width from 1 to 32, not 99\n");
}

// Results that cannot be written and standard input that cannot be read fail
// the run; neither may pass for success.
TEST(QvohostTest, UnwritableOutputAndUnreadableInputFail) {
  // Standard output goes to /dev/full, where every write fails with ENOSPC, so each command that
  // prints (a result, help, version, info or a stream) must turn the failed write into exit 1 and
  // this message; the last row makes standard input the directory "/", whose read fails with
  // EISDIR.
  const std::string full = "qvohost: cannot write the results: No space left on device\n";
  const struct {
    std::vector<std::string> args;
    std::string input;
    testsupport::Redirect redirect;
    std::string err;
  } cases[] = {
      {{"fmtc", "AB", "$HEX8."}, "", {"", "/dev/full"}, full},
      {{"readn", "1", "F8."}, "", {"", "/dev/full"}, full},
      {{"--help"}, "", {"", "/dev/full"}, full},
      {{"--version"}, "", {"", "/dev/full"}, full},
      {{"info", QVO_MODULE_PATH}, "", {"", "/dev/full"}, full},
      {{"fmtc", "-", "$HEX4."}, "AB\n", {"", "/dev/full"}, full},
      {{"fmtn", "-", "F8.2"},
       "",
       {"/", ""},
       "qvohost: cannot read standard input: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Process r = testsupport::run_command(
        QVOHOST_PATH, c.args, c.input, testsupport::environment_with_module(""), c.redirect);
    // Exit 1 holds even for --help and --version, which exit 0 when their output can be written.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(QvohostTest, FindsTheModule) {
  // Beside the executable by default, QVO_MODULE over that, --module over both.
  EXPECT_EQ(qvohost({"fmtc", "a", "$HEX2."}).out, "61\n");
  // QVO_MODULE naming a module that cannot be loaded makes the run exit 3, so the variable is used
  // in place of the module found beside the executable.
  EXPECT_EQ(qvohost({"fmtc", "a", "$HEX2."}, "", BROKEN_NO_DESCRIPTOR_PATH).exit_code, 3);
  // --module wins over QVO_MODULE whether it comes before the command or after the operands.
  EXPECT_EQ(
      qvohost({"--module", QVO_MODULE_PATH, "fmtc", "a", "$HEX2."}, "", BROKEN_NO_DESCRIPTOR_PATH)
          .out,
      "61\n");
  EXPECT_EQ(qvohost({"fmtc", "a", "$HEX2.", std::string("--module=") + QVO_MODULE_PATH}, "",
                    BROKEN_NO_DESCRIPTOR_PATH)
                .out,
            "61\n");
}

TEST(QvohostTest, InfoAndHelp) {
  const Process info = qvohost({"info", QVO_MODULE_PATH});
  EXPECT_EQ(info.exit_code, 0);
  // Each piece is searched for on its own, so the order of the info sections is not tested.
  for (const char* part :
       {"'QVO_Image_Information='", "[0] pcn_QVOWUPIF  'qvowupif'", "routine        qvowupif",
        "character informat   fncinpc", "keys           'version' '::'", "\nbuild id         ",
        "\nsha-256          "}) {
    EXPECT_NE(info.out.find(part), std::string::npos) << part;
  }
  // A module without an entry fails info with the load status 3.
  EXPECT_EQ(qvohost({"info", BROKEN_NO_ENTRY_PATH}).exit_code, 3);
}

// Every form of an option, "--" and operands that begin with "-".
TEST(QvohostTest, OptionForms) {
  // Options after or between operands are still options; after -- every argument is an operand, so
  // in the sixth row the second --show becomes the WIDTH and is malformed.
  const Case cases[] = {
      {{"--maxlen=4", "fmtc", "AB", "$HEX4."}, 0, "4142\n", ""},
      {{"fmtc", "AB", "$HEX4.", "--show"}, 0, "[4142] status=0\n", ""},  // after the operands
      {{"fmtc", "AB", "--show", "$HEX4."}, 0, "[4142] status=0\n", ""},  // between them
      {{"fmtc", "--", "--abc", "$CHAR"}, 0, "--abc\n", ""},
      {{"--", "fmtc", "-z", "$CHAR2."}, 0, "-z\n", ""},
      {{"fmtc", "--", "--show", "$CHAR6.", "--show"},  // no option after --
       2,
       "",
       "malformed width argument"},
      {{"fmtc", "-abc", "$CHAR"}, 2, "", "unknown option '-a'"},  // no short option
      {{"fmtn", "-1.5", "F6.1"}, 0, "  -1.5\n", ""},
      {{"--show=1", "fmtc", "a", "$CHAR"}, 2, "", "--show takes no value"},
      {{"--maxlen=abc", "fmtc", "a", "$CHAR"}, 2, "", "invalid --maxlen"},
      {{"--maxlen=", "fmtc", "a", "$CHAR"}, 2, "", "invalid --maxlen"},
      {{"--module"}, 2, "", "--module needs a value"},
      {{"fmtc", "a", "$CHAR", "--maxlen"}, 2, "", "--maxlen needs a value"},
      {{"--module=", "fmtc", "a", "$CHAR"}, 2, "", "--module needs a PATH"},
      {{"fmtc", "--abc", "$CHAR"}, 2, "", "a value that begins with - goes after --"},
      {{"--help=x"}, 2, "", "--help takes no value"},
      {{"-x"}, 2, "", "unknown option '-x'"},
      {{"fmtc", "a", "$CHAR", "1", "2", "3"}, 2, "", "fmtc takes VALUE FORMAT [WIDTH [DECIMALS]]"},
      {{"readn", "1"}, 2, "", "readn takes VALUE INFORMAT [WIDTH [DECIMALS]]"},
  };
  for (const Case& c : cases) {
    // Some rows hold a single argument, so args[1] is read only when it exists.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    check(c, qvohost(c.args));
  }
  // How results end under -z is the stream's business; here: it is an option.
  for (const char* z : {"-z", "--zero-terminated"}) {
    const Process r = qvohost({z, "fmtc", "AB", "$HEX4."});
    EXPECT_EQ(r.exit_code, 0) << z;
    EXPECT_EQ(r.out.substr(0, 4), "4142") << z;
    EXPECT_EQ(r.err, "") << z;
  }
}

// -h, --help and help print the same text, whatever else is given (of
// --help and --version, the first), and every line of it fits 80 columns.
// It ends by naming the manual page, which holds the rest.
TEST(QvohostTest, Help) {
  const Process help = qvohost({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("usage: qvohost [OPTION]... COMMAND [ARG]...\n")) << help.out;
  EXPECT_TRUE(help.out.ends_with("\nFull reference: man qvohost (qvohost(1))\n")) << help.out;
  // Help wins over a command, over -z bundled as -zh, over a module that does not exist, and over
  // --version when it comes first.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-h"},
                                                                {"help"},
                                                                {"fmtc", "a", "--help"},
                                                                {"-zh"},
                                                                {"--module=/nonexistent", "-h"},
                                                                {"-h", "--version"}}) {
    const Process r = qvohost(args);
    EXPECT_EQ(r.exit_code, 0) << args[0];
    EXPECT_EQ(r.out, help.out) << args[0];
  }
  // Every line of the help is checked for width and for tabs, whose width would depend on the
  // terminal.
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80U) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
  }
}

// --version: qvohost's version, then the module's path, build ID and release;
// qvohost's line even when the module cannot be loaded.
TEST(QvohostTest, Version) {
  const std::string first = "qvohost (qvowupif) " QVO_PROJECT_VERSION "\n";
  // The expected text is built from the module file itself: its GNU build ID read from the ELF and
  // written in hex, and the release id from loading the module into a Host.
  const std::string id = devhost::gnu_build_id(QVO_MODULE_PATH);
  devhost::Host host;
  const devhost::Module module(QVO_MODULE_PATH, host);
  const std::string expected =
      first + "module   '" + QVO_MODULE_PATH + "'\nbuild id " +
      devhost::to_hex(reinterpret_cast<const uint8_t*>(id.data()), id.size()) + "\nrelease  '" +
      module.version().release_id + "'\n";
  // ASSERT stops the test here if the ID has another size, as the expected text depends on it.
  ASSERT_EQ(id.size(), 20U);  // SHA-1, as the build links it

  // The second row shows --version winning over a command; the last, a module without the version
  // export, prints qvohost's line, the path and "build id " before failing with 1.
  const Case cases[] = {
      {{"--version", std::string("--module=") + QVO_MODULE_PATH}, 0, expected, ""},
      {{"--module", QVO_MODULE_PATH, "fmtc", "a", "--version"}, 0, expected, ""},
      {{"--version", "--module=/nonexistent.so"},
       0,
       first + "module   none: no file '/nonexistent.so' (from the command line)\n",
       ""},
      {{"--version", "--module", BROKEN_NO_VERSION_PATH},
       1,
       first + "module   '" + BROKEN_NO_VERSION_PATH + "'\nbuild id ",
       "exports no rzvercn1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Process r = qvohost(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    // Standard output is first compared as a prefix, since the failing row prints only part; a run
    // that exits 0 must match whole.
    EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
    if (c.exit_code == 0) EXPECT_EQ(r.out, c.out);
    // find on an empty c.err always succeeds, so the next line is what enforces a silent standard
    // error.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.err.empty()) EXPECT_EQ(r.err, "");
  }
}

// Modules that hold faults that info runs into: it names them, neither
// reading wild memory nor aborting.
TEST(QvohostTest, InfoOnFaultyModules) {
  // Each row runs info on one faulty module: faults in the descriptor list are reported inline
  // with exit 0, while a pointer outside the module is refused with exit 3 after part of the info
  // is printed.
  const struct {
    std::string path;
    int exit_code;
    std::string out;  // a part of standard output
    std::string err;
  } cases[] = {
      {BROKEN_UNENDED_LIST_PATH, 0,
       "  [0] pcn_QVOWUPIF  'qvowupif'\n  [1] 0x4141414141414141 is no descriptor in the "
       "module: the list has no closing null\ndescriptor",
       ""},
      {BROKEN_LONG_LIST_PATH, 0,
       "  [1023] pcn_QVOWUPIF  'qvowupif'\n  no closing null within 1024 entries\ndescriptor", ""},
      {BROKEN_NO_VERSION_PATH, 1, "  [1] null\ndescriptor",
       std::string("qvohost: ") + BROKEN_NO_VERSION_PATH + " exports no rzvercn1\n"},
      {BROKEN_WILD_ENTRY_PATH, 3, "",
       std::string("qvohost: cannot load the module '") + BROKEN_WILD_ENTRY_PATH +
           "' (from the command line): entry 0 of the entry list (0x4141414141414141) points "
           "outside the module\n"},
      {BROKEN_WILD_COPYRIGHT_PATH, 3, "  entry list     mcn_pcns\n",
       std::string("qvohost: cannot load the module '") + BROKEN_WILD_COPYRIGHT_PATH +
           "' (from the command line): the copyright text (0x4141414141414141) lies outside the "
           "module\n"},
      {BROKEN_WILD_VERSION_TEXT_PATH, 3, "function table",
       std::string("qvohost: cannot load the module '") + BROKEN_WILD_VERSION_TEXT_PATH +
           "' (from the command line): the version record's hotfix text (0x4141414141414141) "
           "lies outside the module\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Process r = qvohost({"info", c.path});
    EXPECT_EQ(r.exit_code, c.exit_code);
    // An empty c.out matches any output; only the first 4000 bytes are logged on failure.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out.substr(0, 4000);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace e2e
