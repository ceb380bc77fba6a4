// Bad values under each --invalid mode: what is said, what stops, the
// closing count and the cap on messages of a kind.
#include "devhost/qvohost/bad_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using qvohost::Bad;
using qvohost::BadCounts;
using qvohost::BadValues;
using qvohost::InvalidMode;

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

}  // namespace
