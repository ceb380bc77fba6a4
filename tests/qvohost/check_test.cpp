// qvohost check, run as a process: the built module passes every check; a
// module that answers wrongly is reported check by check; a module that
// cannot be loaded is the usual load error.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace qvohost_test {
namespace {

testsupport::Exit qvohost_check(const std::vector<std::string>& args) {
  std::vector<std::string> all{"check"};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::run_command(QVOHOST_PATH, all, "", testsupport::environment_with_module(""));
}

struct Tally {
  int passed = -1;
  int failed = -1;
  int failure_lines = 0;
};

// The closing "N passed, M failed" line, and the lines before it, each of
// which must be a failure.
Tally tally(const std::string& out) {
  Tally t;
  static const std::regex closing(R"((\d+) passed, (\d+) failed\n$)");
  std::smatch m;
  if (!std::regex_search(out, m, closing)) return t;
  t.passed = std::stoi(m[1]);
  t.failed = std::stoi(m[2]);
  const std::string before = out.substr(0, static_cast<size_t>(m.position(0)));
  for (size_t at = 0; at < before.size(); at = before.find('\n', at) + 1) {
    EXPECT_EQ(before.compare(at, 8, "failed: "), 0) << before.substr(at);
    ++t.failure_lines;
  }
  return t;
}

TEST(QvohostCheckTest, TheBuiltModulePassesWithNoOption) {
  const testsupport::Exit r = qvohost_check({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  const Tally t = tally(r.out);
  EXPECT_GT(t.passed, 0) << r.out;
  EXPECT_EQ(t.failed, 0);
  EXPECT_EQ(t.failure_lines, 0);
}

TEST(QvohostCheckTest, AWrongModuleIsReportedCheckByCheck) {
  const testsupport::Exit right = qvohost_check({QVO_MODULE_PATH});
  const testsupport::Exit wrong = qvohost_check({BROKEN_WRONG_ANSWERS_PATH});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_EQ(wrong.err, "");
  const Tally t = tally(wrong.out);
  EXPECT_GT(t.failed, 0);
  EXPECT_EQ(t.failure_lines, t.failed);
  // It echoes values, so the one check of a value left as it is passes.
  EXPECT_GT(t.passed, 0);
  EXPECT_EQ(t.passed + t.failed, tally(right.out).passed);
  // A wrong text, a wrong number, and an argument not refused.
  for (const char* line : {
           "failed: fmtc 'AB' '$HEX8.': got 'AB', want '4142'\n",
           "failed: fmtc 'abc' '$CHAR9.-R': got 'abc', want '      abc'\n",
           "failed: readn '4059000000000000' 'HEX16.': got '0', want '100'\n",
           "failed: fmtc '\\x01\\x02' '$OCTAL4.': got '\\x01\\x02', want '0010'\n",
           "failed: fmtn '1' 'F' 99999: got '', want argument 2 refused\n",
       }) {
    EXPECT_NE(wrong.out.find(line), std::string::npos) << line << "not in:\n" << wrong.out;
  }
}

TEST(QvohostCheckTest, LoadErrorsAndUsage) {
  const testsupport::Exit missing = qvohost_check({"/nonexistent/qvowupif.so"});
  EXPECT_EQ(missing.exit_code, 3);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(
      missing.err.find(
          "qvohost: cannot load the module '/nonexistent/qvowupif.so' (from the command line): "),
      std::string::npos)
      << missing.err;
  EXPECT_EQ(qvohost_check({BROKEN_EYECATCHER_PATH}).exit_code, 3);
  EXPECT_EQ(qvohost_check({QVO_MODULE_PATH, "extra"}).exit_code, 2);
}

}  // namespace
}  // namespace qvohost_test
