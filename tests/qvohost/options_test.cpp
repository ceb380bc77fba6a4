// qvohost's command line as a shell user expects it: every form of an
// option, long options by any unambiguous beginning of their names, unknown
// and ambiguous options named as such, a value given twice refused, "--" and
// operands that begin with "-", --help, and --version with or without a module.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "devhost/loader/elf_file.h"
#include "devhost/loader/loader.h"
#include "devhost/loader/sha256.h"
#include "devhost/runtime/host.h"
#include "tests/qvohost/command.h"

namespace qvohost_test {
namespace {

// Every form of an option, "--" and operands that begin with "-".
TEST(QvohostTest, OptionForms) {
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
  const std::string id = devhost::gnu_build_id(QVO_MODULE_PATH);
  devhost::Host host;
  const devhost::Module module(QVO_MODULE_PATH, host);
  const std::string expected =
      first + "module   '" + QVO_MODULE_PATH + "'\nbuild id " +
      devhost::to_hex(reinterpret_cast<const uint8_t*>(id.data()), id.size()) + "\nrelease  '" +
      module.version().release_id + "'\n";
  ASSERT_EQ(id.size(), 20U);  // SHA-1, as the build links it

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
    EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
    if (c.exit_code == 0) EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.err.empty()) EXPECT_EQ(r.err, "");
  }
}

// Runs each case: the exit code and standard output whole, and how standard
// error begins (empty: no error).
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const testsupport::Exit r = qvohost(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    if (c.err.empty()) EXPECT_EQ(r.err, "");
  }
}

TEST(QvohostOptionsTest, LongOptionsByAnUnambiguousBeginning) {
  check({
      {{"--max=5", "fmtc", "ABC", "$HEX6."}, 1, "41424\n", "qvohost: result cut to 5 of 6 bytes"},
      {{"--ma", "4", "fmtc", "AB", "$HEX4."}, 0, "4142\n", ""},
      {{"--sh", "fmtc", "a", "$CHAR"}, 0, "[a] status=0\n", ""},
      {{"fmtc", "AB", "$HEX4.", "--mod=" QVO_MODULE_PATH}, 0, "4142\n", ""},
      {{"--s=1", "fmtc", "a", "$CHAR"}, 2, "", "qvohost: --show takes no value"},
      {{"fmtc", "a", "$CHAR", "--max"}, 2, "", "qvohost: --maxlen needs a value"},
      {{"--m=5", "fmtc", "a", "$CHAR"},
       2,
       "",
       "qvohost: ambiguous option '--m': --module or --maxlen"},
  });
}

// Unknown options are named as options; a near miss of a long name gets the
// name, anything else the way to pass a value that begins with -.
TEST(QvohostOptionsTest, UnknownOptionsAreNamed) {
  const std::string dash_hint = ": a value that begins with - goes after --";
  check({
      {{"-m", "x", "fmtc", "a", "$CHAR"}, 2, "", "qvohost: unknown option '-m'" + dash_hint},
      {{"-zq", "fmtc", "a", "$CHAR"}, 2, "", "qvohost: unknown option '-q'" + dash_hint},
      {{"fmtc", "-abc", "$CHAR"}, 2, "", "qvohost: unknown option '-a'" + dash_hint},
      {{"--maxln=5", "fmtc", "a", "$CHAR"},
       2,
       "",
       "qvohost: unknown option '--maxln': did you mean --maxlen?"},
      {{"--modul3", "x", "fmtc", "a", "$CHAR"},
       2,
       "",
       "qvohost: unknown option '--modul3': did you mean --module?"},
      // A byte left out near the front, two edits, and three (too far).
      {{"--mdule", "x", "fmtc", "a", "$CHAR"},
       2,
       "",
       "qvohost: unknown option '--mdule': did you mean --module?"},
      {{"--moduel", "x", "fmtc", "a", "$CHAR"},
       2,
       "",
       "qvohost: unknown option '--moduel': did you mean --module?"},
      {{"--mdl", "x", "fmtc", "a", "$CHAR"}, 2, "", "qvohost: unknown option '--mdl'" + dash_hint},
      {{"fmtc", "--abc", "$CHAR"}, 2, "", "qvohost: unknown option '--abc'" + dash_hint},
      {{"--=5", "fmtc", "a", "$CHAR"}, 2, "", "qvohost: unknown option '--=5'" + dash_hint},
      {{"--\x1b[7m", "fmtc", "a", "$CHAR"},
       2,
       "",
       "qvohost: unknown option '--\\x1B[7m'" + dash_hint},
  });
}

// A value may be given once, in one way; options still go anywhere, a number
// that begins with - is an operand, and -- ends the options.
TEST(QvohostOptionsTest, OneValueEachAndOperandsThatBeginWithADash) {
  const std::string module = QVO_MODULE_PATH;
  check({
      {{"--maxlen=5", "fmtc", "a", "$CHAR", "--maxlen", "5"},
       2,
       "",
       "qvohost: --maxlen is given twice"},
      {{"--module", module, "--mod=" + module, "fmtc", "a", "$CHAR"},
       2,
       "",
       "qvohost: --module is given twice"},
      {{"check", module, "--module=" + module},
       2,
       "",
       "qvohost: check takes its MODULE or --module, not both"},
      {{"--module", module, "info", module},
       2,
       "",
       "qvohost: info takes its MODULE or --module, not both"},
      {{"--show", "--show", "fmtc", "a", "$CHAR"}, 0, "[a] status=0\n", ""},
      {{"fmtn", "-5", "F4."}, 0, "  -5\n", ""},
      {{"fmtn", "-.5", "F5.1"}, 0, " -0.5\n", ""},
      {{"fmtn", "-1e1", "F4."}, 0, " -10\n", ""},
      {{"fmtn", "-inf", "F4.", "--show"}, 0, "[  -I] status=0\n", ""},
      {{"fmtn", "-5x", "F4."}, 1, "", "qvohost: invalid number value '-5x'"},
      {{"fmtc", "--", "-m", "$CHAR"}, 0, "-m\n", ""},
      {{"-z", "--", "fmtc", "--maxln=5", "$CHAR"}, 0, std::string("--maxln=5\0", 10), ""},
  });
}

// --version always prints qvohost's version; with no module file it says
// where it looked and exits 0. A module that is there and cannot be loaded is
// still exit 3.
TEST(QvohostOptionsTest, VersionWithoutAModule) {
  const std::string first = "qvohost (qvowupif) " QVO_PROJECT_VERSION "\n";
  check({
      {{"--version", "--module=/nonexistent/qvowupif.so"},
       0,
       first + "module   none: no file '/nonexistent/qvowupif.so' (from the command line)\n",
       ""},
      {{"--version", "--help", "--module=/nonexistent/qvowupif.so"},  // the first of the two
       0,
       first + "module   none: no file '/nonexistent/qvowupif.so' (from the command line)\n",
       ""},
      {{"--vers", "--module=" QVOHOST_PATH "/qvowupif.so"},
       0,
       first + "module   none: no file '" QVOHOST_PATH "/qvowupif.so' (from the command line)\n",
       ""},
      {{"--version", "--module=" BROKEN_EYECATCHER_PATH},
       3,
       first,
       "qvohost: cannot load the module '" BROKEN_EYECATCHER_PATH "' (from the command line): "},
  });
}

}  // namespace
}  // namespace qvohost_test
