// The stream of values on standard input: a result line for each value, bad
// lines named by their number, NUL-terminated values and results under -z,
// values over the length limit (made small in process) refused while read,
// the carriage return before a newline, and an input left non-blocking.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "devhost/qvohost/stream.h"
#include "tests/qvohost/command.h"
#include "tests/support/stream_capture.h"

namespace qvohost_test {
namespace {

TEST(QvohostTest, StreamsStandardInputAndReportsBadLines) {
  const Process r = qvohost({"readc", "-", "$HEX"}, "4142\nzz\n\n43\r\n44");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "AB\n\n\nC\nD\n");  // a failed line gives an empty line
  EXPECT_EQ(r.err,
            "qvohost: line 2: cannot read value 'zz' with informat '$HEX': byte 1 'z' is not a "
            "hexadecimal digit\n"
            "qvohost: 1 of 5 values failed\n");

  const Process n = qvohost({"--show", "fmtn", "-", "F6.1"}, "1\n-2.25\nx\n");
  EXPECT_EQ(n.exit_code, 1);
  EXPECT_EQ(n.out, "[   1.0] status=0\n[  -2.3] status=0\n[] not passed to the module\n");
  EXPECT_EQ(n.err,
            "qvohost: line 3: invalid number value 'x': not a number\n"
            "qvohost: 1 of 3 values failed\n");

  const Process ok = qvohost({"readn", "-", "E10."}, "1\n2.5\n-3e2\n");
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, "1\n2.5\n-300\n");
  EXPECT_EQ(ok.err, "");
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
  EXPECT_EQ(show.out, "[] status=0 not printed\n");

  const Process single = qvohost({"readc", "0A41", "$HEX"});
  EXPECT_EQ(single.exit_code, 0);
  EXPECT_EQ(single.out, "\nA\n");

  // With -z the same values pass, each result ended by a NUL; a NUL in a
  // result is what fails there. No CR is dropped.
  using namespace std::string_literals;
  const Process z = qvohost({"-z", "readc", "-", "$HEX"}, "0A41\0\x34\x32\r\0"s + "0041\0"s);
  EXPECT_EQ(z.exit_code, 1);
  EXPECT_EQ(z.out, "\nA\0\0\0"s);
  EXPECT_NE(z.err.find("qvohost: line 2: cannot read value '42\\r'"), std::string::npos) << z.err;
  EXPECT_NE(z.err.find("qvohost: line 3: result not printed: it holds a NUL"), std::string::npos)
      << z.err;
  const Process zok = qvohost({"--zero-terminated", "fmtc", "-", "$HEX4."}, "AB\0CD"s);
  EXPECT_EQ(zok.exit_code, 0);
  EXPECT_EQ(zok.out,
            "4142\0"
            "4344\0"s);
}

using testsupport::MemoryOut;
using testsupport::Streamed;

Streamed stream(qvohost::Command command, const char* format, const std::string& input,
                const qvohost::StreamSettings& settings) {
  qvohost::Options options;
  options.command = command;
  options.format = format;
  qvohost::Runner runner(options, QVO_MODULE_PATH);
  return testsupport::capture_stream(input, [&](int in, std::FILE* out, std::FILE* err) {
    return qvohost::stream_lines(runner, settings, in, out, err);
  });
}

using qvohost::Command;

TEST(QvohostStream, ZeroTerminatedValuesAndResults) {
  const qvohost::StreamSettings z{.zero_terminated = true};
  // Newlines and carriage returns are bytes of the value; the last NUL may be missing.
  const Streamed hex = stream(Command::kFormatText, "$HEX32.", std::string("A\nB\0\0C\r", 7), z);
  EXPECT_EQ(hex.exit_code, 0);
  EXPECT_EQ(hex.out, std::string("410A42\0\0"
                                 "430D\0",
                                 13));
  EXPECT_EQ(hex.err, "");

  // A result may hold a newline; one that holds a NUL is withheld.
  const Streamed read = stream(Command::kReadText, "$HEX",
                               std::string("0A41\0"
                                           "410042\0zz",
                                           14),
                               z);
  EXPECT_EQ(read.exit_code, 1);
  EXPECT_EQ(read.out, std::string("\nA\0\0\0", 5));
  EXPECT_EQ(read.err,
            "qvohost: line 2: result not printed: it holds a NUL (byte 2 of 3), which ends results "
            "under -z\n"
            "qvohost: line 3: cannot read value 'zz' with informat '$HEX': byte 1 'z' is not a "
            "hexadecimal digit\n"
            "qvohost: 2 of 3 values failed\n");

  const Streamed show = stream(Command::kReadText, "$HEX", std::string("41\0", 3),
                               {.show = true, .zero_terminated = true});
  EXPECT_EQ(show.out, std::string("[A] status=0\0", 13));
}

// A value longer than the limit is refused while it is read, skipped without
// being stored, and the stream goes on with the next one. A CR before the
// newline is no part of the value, so it does not count.
TEST(QvohostStream, OverLongValuesAreSkipped) {
  const std::string long_line(3 << 20, 'x');  // across many reads of the small buffer
  const std::string input =
      "12345678\n123456789\n12345678\r\n" + long_line + "\nabc\n" + long_line + "\r\n1\n123456789";
  const Streamed r = stream(Command::kFormatText, "$CHAR", input, {.max_value = 8});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "12345678\n\n12345678\n\nabc\n\n1\n\n");
  EXPECT_EQ(r.err,
            "qvohost: line 2: value too long: 9 bytes, at most 8\n"
            "qvohost: line 4: value too long: 3145728 bytes, at most 8\n"
            "qvohost: line 6: value too long: 3145728 bytes, at most 8\n"
            "qvohost: line 8: value too long: 9 bytes, at most 8\n"
            "qvohost: 4 of 8 values failed\n");

  const Streamed z = stream(Command::kFormatText, "$CHAR", std::string("1234567\r\0abc", 12),
                            {.zero_terminated = true, .max_value = 7});
  EXPECT_EQ(z.out, std::string("\0abc\0", 5));
  EXPECT_EQ(z.err,
            "qvohost: line 1: value too long: 8 bytes, at most 7\n"
            "qvohost: 1 of 2 values failed\n");

  // A CR that ends the input is data, whether the value was held whole or
  // skipped while read.
  const struct {
    std::string input;
    const char* err;
  } ends_in_cr[] = {
      {"12345678\r", "qvohost: line 1: value too long: 9 bytes, at most 8\n"},
      {"123456789\r", "qvohost: line 1: value too long: 10 bytes, at most 8\n"},
      {long_line + "\r", "qvohost: line 1: value too long: 3145729 bytes, at most 8\n"},
  };
  for (const auto& c : ends_in_cr) {
    SCOPED_TRACE(c.input.size());
    EXPECT_EQ(stream(Command::kFormatText, "$CHAR", c.input, {.max_value = 8}).err,
              std::string(c.err) + "qvohost: 1 of 1 values failed\n");
  }
}

TEST(QvohostStream, CarriageReturnBeforeTheNewlineIsDropped) {
  const Streamed r = stream(Command::kFormatText, "$HEX32.", "A\r\nB\r\r\n\rC\nD\r", {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "41\n420D\n0D43\n440D\n");  // a CR that ends the input is data
}

// A standard input its opener left non-blocking has nothing ready at a
// pause: the stream waits for the rest instead of ending with EAGAIN.
TEST(QvohostStream, ANonBlockingInputIsWaitedFor) {
  qvohost::Options options;
  options.command = Command::kFormatText;
  options.format = "$HEX2.";
  qvohost::Runner runner(options, QVO_MODULE_PATH);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  ASSERT_EQ(write(ends[1], "A\n", 2), 2);
  std::thread late([w = ends[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!write(w, "B\n", 2);
    (void)close(w);
  });
  MemoryOut out;
  MemoryOut err;
  const int code = qvohost::stream_lines(runner, {}, ends[0], out.file(), err.file());
  late.join();
  (void)close(ends[0]);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.text(), "41\n42\n");
  EXPECT_EQ(err.text(), "");
}

}  // namespace
}  // namespace qvohost_test
