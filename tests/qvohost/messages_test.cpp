// How qvohost's messages name what went wrong, with the exit status that
// goes with it; and how texts from outside qvohost (a path, a value, the
// module's own texts) reach its output and messages only quoted: no control
// byte, no byte above 0x7F, and so no forged line and no terminal escape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devhost/qvohost/quote.h"
#include "tests/qvohost/command.h"

namespace qvohost_test {
namespace {

namespace fs = std::filesystem;

TEST(QvohostTest, ErrorsAreNamedAndExitNonzero) {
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
    SCOPED_TRACE(c.err);
    check(c, qvohost(c.args));
  }
}

// Every message shows a user's text the same way: in quotes, control bytes
// escaped (a NUL does not end it), long texts shortened with their length.
TEST(QvohostTest, MessagesQuoteValues) {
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
  const Process r = qvohost({"readc", "-", "$HEX"}, std::string("a\0b\t'\\\r\n", 8));
  EXPECT_EQ(r.err,
            "qvohost: line 1: cannot read value 'a\\x00b\\t\\'\\\\' with informat '$HEX': byte 2 "
            "'\\x00' is not a hexadecimal digit\n"
            "qvohost: 1 of 1 values failed\n");
}

// Lines of printable ASCII, each ended by a newline.
void expect_printable_lines(const std::string& text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    ASSERT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "byte " << int{b} << " in:\n" << text;
  }
  if (!text.empty()) EXPECT_EQ(text.back(), '\n');
}

size_t lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(QuotedTest, EscapesEverythingButPrintableAscii) {
  const struct {
    std::string text;
    std::string quoted;
    std::string printable;
  } cases[] = {
      {"", "''", ""},
      {" ~az09", "' ~az09'", " ~az09"},
      {"\n\r\t", R"('\n\r\t')", R"(\n\r\t)"},
      {std::string("\0\x1f\x7f", 3), R"('\x00\x1F\x7F')", R"(\x00\x1F\x7F)"},
      {"\x80\xe9\xff", R"('\x80\xE9\xFF')", R"(\x80\xE9\xFF)"},
      {"\xc3\xa9", R"('\xC3\xA9')", R"(\xC3\xA9)"},  // valid UTF-8 too
      {"it's a\\b", R"('it\'s a\\b')", R"(it's a\b)"},
      {"\x1b[7m\nqvohost: forged", R"('\x1B[7m\nqvohost: forged')", R"(\x1B[7m\nqvohost: forged)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qvohost::quoted(c.text), c.quoted);
    EXPECT_EQ(qvohost::printable(c.text), c.printable);
  }
  // Past 64 bytes: the first 64 and the length, unless told to show it whole.
  std::string escaped_newlines;
  for (int i = 0; i < 64; ++i) escaped_newlines += "\\n";
  const std::string newlines(65, '\n');
  EXPECT_EQ(qvohost::quoted(newlines), "'" + escaped_newlines + "'... (65 bytes)");
  EXPECT_EQ(qvohost::quoted(newlines, qvohost::kWhole), "'" + escaped_newlines + "\\n'");
}

// A copy of a module in a folder whose name holds an escape sequence, a
// newline and a byte above 0x7F.
class QvohostQuotingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "quoting-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern);
    fs::create_directory(dir_ / kHostile);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // `module` copied into the hostile folder as `name`; its path.
  [[nodiscard]] std::string copy(const char* module, const char* name) const {
    const fs::path to = dir_ / kHostile / name;
    fs::copy_file(module, to);
    return to;
  }
  // A path in the hostile folder as qvohost shows it, without the quotes.
  [[nodiscard]] std::string shown(const char* name) const {
    return dir_.string() + R"(/\x1B[7m\nqvohost: forged\xE9/)" + name;
  }

  static constexpr char kHostile[] = "\x1b[7m\nqvohost: forged\xe9";
  fs::path dir_;
};

TEST_F(QvohostQuotingTest, PathsAreQuotedInMessagesAndOutput) {
  const std::string missing = (dir_ / kHostile / "none.so").string();
  const std::string missing_shown = shown("none.so");
  const std::string module = copy(QVO_MODULE_PATH, "m.so");
  const std::string no_version = copy(BROKEN_NO_VERSION_PATH, "v.so");
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // a part of standard output
    std::string err;  // standard error, whole
  } cases[] = {
      {{"--module", missing, "fmtc", "AB", "x"},
       3,
       "",
       "qvohost: cannot load the module '" + missing_shown +
           "' (from the command line): No such file or directory\n"},
      {{"info", missing},
       3,
       "",
       "qvohost: cannot load the module '" + missing_shown +
           "' (from the command line): No such file or directory\n"},
      {{"--version", "--module", missing}, 0, "module   none: no file '" + missing_shown + "'", ""},
      {{"info", module}, 0, "module           '" + shown("m.so") + "'\n", ""},
      {{"--version", "--module", module}, 0, "module   '" + shown("m.so") + "'\n", ""},
      // The loader's own message names the path: escaped where it is printed.
      {{"--version", "--module", no_version},
       1,
       "module   '" + shown("v.so") + "'\n",
       "qvohost: " + shown("v.so") + " exports no rzvercn1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Process r = qvohost(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out.substr(0, 400);
    EXPECT_EQ(r.err, c.err);
    expect_printable_lines(r.out);
  }
}

// The dynamic loader's reason names a symbol the module asks for: a copy of
// the module that asks for memchr under a name with an escape sequence, a
// newline and a byte above 0x7F.
TEST_F(QvohostQuotingTest, TheDynamicLoadersReasonIsEscaped) {
  std::string bytes = testsupport::slurp(QVO_MODULE_PATH);
  const std::string wanted("\0memchr\0", 8);
  const size_t at = bytes.find(wanted);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, wanted.size(), std::string("\0m\x1b[\n\xe9r\0", 8));
  const std::string path = dir_ / "asks.so";
  std::ofstream(path, std::ios::binary) << bytes;

  const Process r = qvohost({"--module", path, "fmtc", "AB", "x"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(lines(r.err), 1U) << r.err;
  EXPECT_NE(r.err.find(R"(undefined symbol: m\x1B[\n\xE9r)"), std::string::npos) << r.err;
  expect_printable_lines(r.err);
}

// A module's texts: the image block's fields, the copyright, the version
// record's texts and a routine's name hold an escape sequence, a newline and
// bytes above 0x7F.
TEST(QvohostModuleTextsTest, AreQuoted) {
  const Process info = qvohost({"info", BROKEN_RAW_TEXTS_PATH});
  EXPECT_EQ(info.exit_code, 0) << info.err;
  expect_printable_lines(info.out);
  for (const char* part : {
           "  release        '\\x1B]0;'\n", "  copyright      '(c)\\xA9\\x1B[2J'\n",
           "  release id     '1.0\\x1B[7m\\nqvohost: forged\\xE9'\n",
           "  format, number       fn\\x1B[7m\\xE9\n",    // a symbol's name: escaped, unquoted
           "  head           01 23 45 67 89 AB CD EF\n",  // bytes, dumped in hexadecimal
       }) {
    EXPECT_NE(info.out.find(part), std::string::npos) << part;
  }
  const Process version = qvohost({"--version", "--module", BROKEN_RAW_TEXTS_PATH});
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(lines(version.out), 4U);
  EXPECT_NE(version.out.find("\nrelease  '1.0\\x1B[7m\\nqvohost: forged\\xE9'\n"),
            std::string::npos)
      << version.out;
  expect_printable_lines(version.out);
}

// Values in check's failure lines and in messages, bytes above 0x7F among them.
TEST(QvohostModuleTextsTest, ValuesInFailureLinesAreQuoted) {
  const Process check = qvohost({"check", BROKEN_WRONG_ANSWERS_PATH});
  EXPECT_EQ(check.exit_code, 1);
  expect_printable_lines(check.out);
  EXPECT_NE(check.out.find("failed: fmtc '\\x81' '$BINARY5.': got '\\x81', want '10000'\n"),
            std::string::npos)
      << check.out;
  const Process read = qvohost({"readc", "\xe9\x1b[7m\nz", "$HEX"});
  EXPECT_EQ(read.exit_code, 1);
  EXPECT_EQ(lines(read.err), 1U) << read.err;
  EXPECT_NE(read.err.find("'\\xE9\\x1B[7m\\nz'"), std::string::npos) << read.err;
  expect_printable_lines(read.err);
}

}  // namespace
}  // namespace qvohost_test
