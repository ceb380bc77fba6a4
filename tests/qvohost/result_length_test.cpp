// A module that reports a longer result than its result area holds: qvohost
// reads no byte past the area and names the module's fault, exit 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace qvohost_test {
namespace {

// qvohost with the module that echoes the value into the area as far as it
// holds it, and reports the value's whole length.
testsupport::Exit long_result(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> all{"--module", BROKEN_LONG_RESULT_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::run_command(QVOHOST_PATH, all, input,
                                  testsupport::environment_with_module(""));
}

const std::string k16 = "ABCDEFGHIJKLMNOP";  // what the area's first buffer holds

TEST(QvohostResultLengthTest, ALengthPastTheAreaIsTheModulesFault) {
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"fmtc", k16, "x"}, 0, k16 + "\n", ""},  // as long as the buffer: believed
      {{"fmtc", k16 + "Q", "x"},
       1,
       "",
       "qvohost: the module reported a result of 17 bytes in a result area that holds 16\n"},
      {{"readc", std::string(100, 'a'), "x"},
       1,
       "",
       "qvohost: the module reported a result of 100 bytes in a result area that holds 16\n"},
      {{"--maxlen=4", "fmtc", "ABCDEFGH", "x"},
       1,
       "",
       "qvohost: the module reported a result of 8 bytes in a result area that holds 4\n"},
      {{"--fixed-buffer", "--maxlen=4", "fmtc", "ABCD", "x"},
       0,
       std::string("\xEE\xEE\xEE\xEE\n"),
       ""},  // believed: it copied nothing, but len is within the buffer
      {{"--fixed-buffer", "--maxlen=4", "fmtc", "ABCDE", "x"},
       1,
       "",
       "qvohost: the module reported a result of 5 bytes in a result area that holds 4\n"},
      {{"--show", "fmtc", k16 + "Q", "x"},
       1,
       "[] status=0 not printed\n",
       "qvohost: the module reported a result of 17 bytes in a result area that holds 16\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const testsupport::Exit r = long_result(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(QvohostResultLengthTest, AStreamReportsTheLineAndGoesOn) {
  const testsupport::Exit r = long_result({"fmtc", "-", "x"}, "AB\n" + k16 + "Q\nCD\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "AB\n\nCD\n");
  EXPECT_EQ(r.err,
            "qvohost: line 2: the module reported a result of 17 bytes in a result area that "
            "holds 16\n"
            "qvohost: 1 of 3 values failed\n");
}

TEST(QvohostResultLengthTest, CheckReportsItAsAFailure) {
  const testsupport::Exit r = long_result({"check"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find(": got the module reported a result of "), std::string::npos) << r.out;
}

// The host owns maxlen: a module that raised it made a faulty result, and
// the next call of a stream gets the host's maxlen again.
TEST(QvohostResultLengthTest, AModuleThatRaisesMaxlenMadeAFaultyResult) {
  const std::string raised =
      "qvohost: line 1: the module changed the result area's maxlen from 4 to 26\n";
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
  } cases[] = {
      {{"fmtc", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "x"},
       "",
       "",
       "qvohost: the module changed the result area's maxlen from 4 to 26\n"},
      {{"fmtc", "-", "x"},
       "AB\nCD\n",
       "\n\n",
       raised + "qvohost: line 2" + raised.substr(15) + "qvohost: 2 of 2 values failed\n"},
      {{"--fixed-buffer", "fmtc", "AB", "x"},
       "",
       "",
       "qvohost: the module changed the result area's maxlen from 4 to 26\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> all{"--module", BROKEN_RAISED_MAXLEN_PATH, "--maxlen=4"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    const testsupport::Exit r = testsupport::run_command(QVOHOST_PATH, all, c.input,
                                                         testsupport::environment_with_module(""));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace qvohost_test
