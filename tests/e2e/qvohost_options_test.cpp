// qvohost's command line as a shell user expects it: long options by any
// unambiguous beginning of their names, unknown and ambiguous options named as
// such, a value given twice refused, and --version without a module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace e2e {
namespace {

testsupport::Exit qvohost(const std::vector<std::string>& args) {
  return testsupport::run_command(QVOHOST_PATH, args, "", testsupport::environment_with_module(""));
}

struct Case {
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;  // how standard error begins; empty: no error
};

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
}  // namespace e2e
