// Bad values: what each --invalid mode says and stops, the closing count and
// the cap on messages of a kind; and values qvohost must take without a
// crash: empty, very long, over the module's length limit, more than memory
// holds, and binary data on standard input.
#include "devhost/qvohost/bad_values.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "devhost/qvohost/runner.h"
#include "tests/qvohost/command.h"

namespace qvohost_test {
namespace {

using qvohost::Bad;
using qvohost::BadCounts;
using qvohost::BadValues;
using qvohost::InvalidMode;

using testsupport::Exit;

TEST(BadValuesTest, ClosingCount) {
  const struct {
    BadCounts counts;
    const char* line;
  } cases[] = {
      {{.values = 50000, .cut = 49431}, "49,431 of 50,000 values cut"},
      {{.values = 7, .failed = 3}, "3 of 7 values failed"},
      {{.values = 7, .failed = 3, .cut = 1}, "3 of 7 values failed, 1 cut"},
      {{.values = 3, .lines = 4, .unconverted_lines = 1}, "1 of 4 lines not converted"},
      {{.values = 1234567, .lines = 1000, .failed = 1000, .unconverted_lines = 2},
       "1,000 of 1,234,567 values failed; 2 of 1,000 lines not converted"},
      {{.values = 5, .lines = 5}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(qvohost::closing_count(c.counts), c.line);
  }
}

// What a run of three values, the second failing and the third cut, says
// and returns under each mode.
TEST(BadValuesTest, Modes) {
  const struct {
    InvalidMode mode;
    bool goes_on;
    int exit_status;
    const char* err;
  } cases[] = {
      {InvalidMode::kFail, true, 1,
       "qvohost: line 2: no\nqvohost: line 3: short\nqvohost: 1 of 3 values failed, 1 cut\n"},
      {InvalidMode::kWarn, true, 0,
       "qvohost: line 2: no\nqvohost: line 3: short\nqvohost: 1 of 3 values failed, 1 cut\n"},
      {InvalidMode::kIgnore, true, 0, ""},
      {InvalidMode::kAbort, false, 1,
       "qvohost: line 2: no\nqvohost: stopped at the first bad value (--invalid=abort)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    char* text = nullptr;
    size_t size = 0;
    std::FILE* err = open_memstream(&text, &size);
    std::FILE* out = std::tmpfile();
    qvohost::ResultWriter results(out);
    BadValues bad(c.mode, err, results);
    for (int i = 0; i < 3; ++i) bad.count_value();
    results.held() = "1\n";
    EXPECT_EQ(bad.report(Bad::kFailed, "line 2", "no"), c.goes_on);
    // The result held went out before the message.
    EXPECT_EQ(results.held(), c.mode == InvalidMode::kIgnore ? "1\n" : "");
    if (c.goes_on) EXPECT_TRUE(bad.report(Bad::kCut, "line 3", "short"));
    bad.close();
    EXPECT_EQ(bad.exit_status(), c.exit_status);
    (void)std::fclose(err);
    (void)std::fclose(out);
    EXPECT_EQ(std::string(text, size), c.err);
    std::free(text);
  }
}

// Past ten messages of a kind, one line says the rest are counted; other
// kinds are still said.
TEST(BadValuesTest, TenMessagesOfAKind) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* err = open_memstream(&text, &size);
  std::FILE* out = std::tmpfile();
  qvohost::ResultWriter results(out);
  BadValues bad(InvalidMode::kFail, err, results);
  for (int i = 1; i <= 25; ++i) {
    bad.count_value();
    EXPECT_TRUE(bad.report(Bad::kCut, "line " + std::to_string(i), "cut"));
  }
  bad.count_value();
  EXPECT_TRUE(bad.report(Bad::kFailed, "line 26", "failed"));
  bad.close();
  (void)std::fclose(err);
  (void)std::fclose(out);
  std::string expected;
  for (int i = 1; i <= 10; ++i) expected += "qvohost: line " + std::to_string(i) + ": cut\n";
  expected +=
      "qvohost: more than 10 values cut: the rest are counted, not shown\n"
      "qvohost: line 26: failed\n"
      "qvohost: 1 of 26 values failed, 25 cut\n";
  EXPECT_EQ(std::string(text, size), expected);
  std::free(text);
}

TEST(QvohostBadValues, EmptyValuesAndNames) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } ok[] = {
      {{"fmtc", "", "$F"}, "\n"},    {{"fmtc", "", "$HEX"}, "\n"}, {{"readc", "", "$HEX"}, "\n"},
      {{"readc", "", "$F"}, "\n"},   {{"fmtc", "a", ""}, "a\n"},   {{"readn", "1", ""}, "1\n"},
      {{"fmtc", "a", "   "}, "a\n"},
  };
  for (const auto& c : ok) {
    SCOPED_TRACE(c.args[0] + " [" + c.args[1] + "] [" + c.args[2] + "]");
    const Exit r = qvohost(c.args);
    expect_no_crash(r);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  expect_failure(qvohost({"fmtn", "x", "F"}), 1, "invalid number value");
  expect_no_crash(qvohost({"readn", "", "F"}));
}

TEST(QvohostBadValues, VeryLongValuesAndNames) {
  const std::string mb(std::size_t{1} << 20, 'a');

  // One line of 1 MB on standard input: cut to the default maxlen, or whole.
  const Exit cut = qvohost({"fmtc", "-", "$F"}, mb + "\n");
  expect_failure(cut, 1, "line 1: result cut to 32767 of 1048576 bytes");
  EXPECT_EQ(cut.out, mb.substr(0, 32767) + "\n");
  const Exit whole = qvohost({"--maxlen", "2000000", "fmtc", "-", "$F"}, mb);
  EXPECT_EQ(whole.exit_code, 0);
  EXPECT_TRUE(whole.out == mb + "\n") << "output of " << whole.out.size() << " bytes";

  std::string hex;
  for (int i = 0; i < (1 << 19); ++i) hex += "41";
  const Exit read = qvohost({"readc", "-", "$HEX"}, hex + "\n");
  expect_failure(read, 1, "line 1: result cut to 32767 of 524288 bytes");
  EXPECT_EQ(read.out, std::string(32767, 'A') + "\n");

  expect_no_crash(qvohost({"readn", "-", "F"}, std::string(1 << 20, '1') + "\n"));
  expect_failure(qvohost({"fmtn", "-", "F8.2"}, std::string(1 << 20, '1')), 1, "line 1");

  // Arguments are limited in size by the system; 100 kB still passes.
  const std::string long_arg(100000, 'b');
  const Exit arg = qvohost({"fmtc", long_arg, "$HEX"});
  expect_failure(arg, 1, "result cut to 32767 of 200000 digits");
  EXPECT_EQ(arg.out.size(), 32768u);
  const Exit name = qvohost({"fmtc", "a", long_arg});
  expect_failure(name, 1, "invalid format argument");
  EXPECT_EQ(name.out, "");
  EXPECT_LT(name.err.size(), 200u) << "the message cuts the name it echoes";
  EXPECT_NE(name.err.find("'... (100000 bytes)"), std::string::npos) << name.err;
}

// A value longer than the module's 32-bit length can hold is refused
// before the call; a line of 2^32 + 2 bytes would be read as 2. The values lie
// in address space that may not be read, so the test takes no gigabytes, and
// a runner that touched them would fault.
TEST(QvohostBadValues, ValuesOverTheLengthLimitAreRefusedUnread) {
  const size_t reserved = (size_t{1} << 32) + 2;
  void* area =
      mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  const char* bytes = static_cast<const char*>(area);
  const struct {
    qvohost::Command command;
    const char* format;
  } commands[] = {{qvohost::Command::kFormatText, "$F"},
                  {qvohost::Command::kFormatNumber, "F"},
                  {qvohost::Command::kReadText, "$F"},
                  {qvohost::Command::kReadNumber, "F"}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.format);
    qvohost::Options options;
    options.command = c.command;
    options.format = c.format;
    qvohost::Runner runner(options, QVO_MODULE_PATH);
    for (const size_t size : {qvohost::kMaxValueBytes + 1, reserved}) {
      const qvohost::Outcome out = runner.run(std::string_view(bytes, size));
      EXPECT_FALSE(out.ok);
      EXPECT_FALSE(out.argument_error);  // a failed line; the stream goes on
      EXPECT_EQ(out.status, 0);          // not passed to the module
      EXPECT_EQ(out.message,
                "value too long: " + std::to_string(size) + " bytes, at most 2147483647");
    }
    EXPECT_TRUE(runner.run("1").ok);
  }
  munmap(area, reserved);
}

// Memory running out fails the value that needed it, with its line, and the
// stream reads on: whether the host's pools (the task's scratch arena, the
// result buffer), the line buffer or the results held for output ran out.
// The address space is limited with ulimit -v, which sanitizer runtimes
// cannot live with; the lines are made by the shell, not held by the test.
TEST(QvohostBadValues, RunningOutOfMemoryFailsTheValueAlone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer runtime needs more address space than the limit leaves";
#endif
  const struct {
    const char* what;
    const char* first_line;  // a shell command that writes the first value
    const char* options;     // -d, for fields of the lines: the field, or the line, fails alone
    const char* format;
    const char* out;
    const char* err;
  } cases[] = {
      {"scratch arena", "printf a", "", "$CHAR2147483647.", "\n\n",
       "qvohost: line 1: no memory to convert the value\n"
       "qvohost: line 2: no memory to convert the value\n"
       "qvohost: 2 of 2 values failed\n"},
      {"result buffer", "head -c 40000000 /dev/zero", "", "$CHAR.", "\ntwo\n",
       "qvohost: line 1: no memory to convert the value\n"
       "qvohost: 1 of 2 values failed\n"},
      {"results held", "head -c 25000000 /dev/zero", "", "$CHAR.", "\ntwo\n",
       "qvohost: line 1: no memory to print the result\n"
       "qvohost: 1 of 2 values failed\n"},
      {"line buffer", "head -c 150000000 /dev/zero", "", "$CHAR.", "\ntwo\n",
       "qvohost: line 1: no memory to hold the value: 150000000 bytes\n"
       "qvohost: 1 of 2 values failed\n"},
      {"field in the scratch arena", "printf a", "-d,", "$CHAR2147483647.", "a\ntwo\n",
       "qvohost: line 1: field 1: no memory to convert the value: passed on unchanged\n"
       "qvohost: line 2: field 1: no memory to convert the value: passed on unchanged\n"
       "qvohost: 2 of 2 values failed\n"},
      {"line of fields", "head -c 150000000 /dev/zero", "-d,", "$CHAR.", "\ntwo\n",
       "qvohost: line 1: no memory to hold the value: 150000000 bytes: the line is not passed "
       "on\n"
       "qvohost: 1 of 2 lines not converted\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = std::string("ulimit -v 100000 && { ") + c.first_line +
                               "; echo; echo two; } | exec \"$0\" --maxlen 2147483647 " +
                               c.options + " fmtc - '" + c.format + "'";
    const Exit r = testsupport::run_command("/bin/sh", {"-c", script, QVOHOST_PATH}, "",
                                            testsupport::environment_with_module(""));
    expect_no_crash(r);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // A single value says it too.
  const Exit one = testsupport::run_command(
      "/bin/sh", {"-c", "ulimit -v 100000 && exec \"$0\" fmtc a '$CHAR2147483647.'", QVOHOST_PATH},
      "", testsupport::environment_with_module(""));
  EXPECT_EQ(one.exit_code, 1);
  EXPECT_EQ(one.err, "qvohost: no memory to convert the value\n");
}

size_t lines_in(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
         (text.empty() || text.back() == '\n' ? 0 : 1);
}

// A megabyte of random bytes (NULs, carriage returns, high bytes, lines of
// any length) through each function: one result line per input line, also
// where a result would hold a newline, and failed lines reported by number,
// ten of a kind, then counted.
TEST(QvohostBadValues, BinaryStandardInput) {
  std::mt19937 rng(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same bytes every run
  std::string bytes(std::size_t{1} << 20, '\0');
  for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
  const size_t lines = lines_in(bytes);

  const std::vector<std::string> cases[] = {
      {"fmtc", "-", "$HEX"},   {"fmtc", "-", "$BINARY"}, {"fmtc", "-", "$CHAR.-c"},
      {"readc", "-", "$CHAR"}, {"readc", "-", "$HEX"},   {"readc", "-", "$BASE64X"},
      {"readc", "-", "$CB"},   {"readn", "-", "F"},      {"fmtn", "-", "F8.2"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[2]);
    const Exit r = qvohost(args, bytes);
    expect_no_crash(r);
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code;
    EXPECT_EQ(lines_in(r.out), lines);
    std::istringstream err(r.err);
    int numbered = 0;
    for (std::string line; std::getline(err, line);) {
      if (line.rfind("qvohost: line ", 0) == 0) {
        ++numbered;
      } else if (line.rfind("qvohost: more than 10 ", 0) != 0) {
        // The closing count, last.
        ASSERT_TRUE(err.peek() == EOF) << line.substr(0, 200);
        EXPECT_EQ(line.rfind("qvohost: ", 0), 0u) << line;
        EXPECT_NE(line.find(" values "), std::string::npos) << line;
      }
    }
    EXPECT_LE(numbered, 20);
  }
}

}  // namespace
}  // namespace qvohost_test
