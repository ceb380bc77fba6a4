// qvohost run as a command by the tests: the built qvohost with the built
// module, its exit code and what it wrote, and the checks that tables of runs
// share.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace qvohost_test {

using Process = testsupport::Exit;

// Runs qvohost with `args`, `input` on standard input and QVO_MODULE set to
// `module_env` (unset when empty), so that qvohost takes the module beside it
// unless told otherwise.
inline Process qvohost(const std::vector<std::string>& args, const std::string& input = "",
                       const std::string& module_env = "") {
  return testsupport::run_command(QVOHOST_PATH, args, input,
                                  testsupport::environment_with_module(module_env));
}

// One run and what it must give. How `err` is compared is the check's.
struct Case {
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;
};

// The exit code and standard output whole; standard error holds c.err, or is
// empty when c.err is.
inline void check(const Case& c, const Process& r) {
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.out);
  if (c.err.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// Runs each case; the exit code, standard output and standard error whole.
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

// What holds for every run, whatever the input: it ended by itself, and no
// sanitizer or runtime check spoke.
inline void expect_no_crash(const Process& r) {
  EXPECT_GE(r.exit_code, 0);
  EXPECT_LT(r.exit_code, 128) << "killed by signal " << r.exit_code - 128 << "\n"
                              << r.err.substr(0, 2000);
  for (const char* report : {"Sanitizer", "runtime error:", "Segmentation", "Aborted"}) {
    EXPECT_EQ(r.err.find(report), std::string::npos) << r.err.substr(0, 2000);
  }
}

// A run that failed with `exit_code` and a message of qvohost's that says `says`.
inline void expect_failure(const Process& r, int exit_code, const std::string& says) {
  expect_no_crash(r);
  EXPECT_EQ(r.exit_code, exit_code);
  EXPECT_EQ(r.err.rfind("qvohost: ", 0), 0u) << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err.substr(0, 2000);
}

}  // namespace qvohost_test
