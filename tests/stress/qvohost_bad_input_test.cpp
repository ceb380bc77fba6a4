// qvohost under bad input: modules it cannot load, malformed numbers, empty
// and very long values, binary data on standard input. Every case must end
// with an exit code below 128 (no signal), no sanitizer report, and, where
// it fails, a message that says what was wrong.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "devhost/qvohost/runner.h"
#include "tests/support/elf_patch.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Exit;

// Runs qvohost with `args` and `input` on standard input; QVO_MODULE is
// removed from the environment so that only --module chooses the module.
Exit qvohost(const std::vector<std::string>& args, const std::string& input = "") {
  return testsupport::run_command(QVOHOST_PATH, args, input,
                                  testsupport::environment_with_module(""));
}

// What holds for every run, whatever the input: it ended by itself, and no
// sanitizer or runtime check spoke.
void expect_no_crash(const Exit& r) {
  EXPECT_GE(r.exit_code, 0);
  EXPECT_LT(r.exit_code, 128) << "killed by signal " << r.exit_code - 128 << "\n"
                              << r.err.substr(0, 2000);
  for (const char* report : {"Sanitizer", "runtime error:", "Segmentation", "Aborted"}) {
    EXPECT_EQ(r.err.find(report), std::string::npos) << r.err.substr(0, 2000);
  }
}

void expect_failure(const Exit& r, int exit_code, const std::string& says) {
  expect_no_crash(r);
  EXPECT_EQ(r.exit_code, exit_code);
  EXPECT_EQ(r.err.rfind("qvohost: ", 0), 0u) << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err.substr(0, 2000);
}

size_t lines_in(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
         (text.empty() || text.back() == '\n' ? 0 : 1);
}

class QvohostBadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qvohost-bad-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path file(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  fs::path dir_;
};

TEST_F(QvohostBadInput, ModulesItCannotLoad) {
  std::string elf32(64, '\0');
  elf32.replace(0, 7,
                "\x7f"
                "ELF\x01\x01\x01");
  const struct {
    std::string path;
    std::string says;  // what the message names, beyond the path
  } cases[] = {
      {(dir_ / "absent.so").string(), "No such file or directory"},
      {dir_.string(), "Is a directory"},
      {file("empty.so", "").string(), "not a shared object"},
      {file("text.so", "this is not a module\n").string(), "not a shared object"},
      {file("elf32.so", elf32).string(), "not a shared object"},
      // Cut after the headers: its segments reach past the end of the file.
      {file("truncated.so", testsupport::slurp(QVO_MODULE_PATH).substr(0, 4096)).string(), ""},
      // One field changed: the dynamic loader would fault mapping these.
      {file("retyped.so", testsupport::with_first_load_retyped(QVO_MODULE_PATH)).string(),
       "a malformed shared object"},
      {file("dynamic.so", testsupport::with_dynamic_moved_out(QVO_MODULE_PATH)).string(),
       "a malformed shared object"},
      {FOREIGN_MODULE_PATH, "no entry point"},
      {QVOHOST_PATH, "the dynamic loader refused it"},  // an executable, not a module
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Exit r = qvohost({"--module", c.path, "fmtc", "a", "$F"});
    expect_failure(r, 3, "cannot load the module '" + c.path + "' (from the command line): ");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    expect_failure(qvohost({"info", c.path}), 3, c.says);
  }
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
