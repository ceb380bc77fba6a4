// What fmtn reads as a missing value: what the numeric informats read as
// one, and nan.
#include <gtest/gtest.h>

#include <cmath>

#include "devhost/qvohost/numbers.h"

namespace {

// parse_number_value reads empty, blank-only, a lone period with blanks around it, and "nan" as
// NaN. is_missing_value accepts only spaces with at most one period, so a tab, a sign or a second
// period makes the text neither missing nor a number.
TEST(MissingValuesTest, AreWhatTheInformatsReadAsMissing) {
  for (const char* missing : {"", " ", "   ", ".", " . ", "nan"}) {
    SCOPED_TRACE(missing);
    const auto value = qvohost::parse_number_value(missing);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::isnan(*value));
  }
  for (const char* missing : {"", "  ", ".", "  .  "}) {
    EXPECT_TRUE(qvohost::is_missing_value(missing)) << missing;
  }
  for (const char* number : {"0", "..", ". 5", "\t", "-.", "+."}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(qvohost::is_missing_value(number));
  }
  for (const char* refused : {"..", ". 5", "\t", "-.", "+.", "x"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(qvohost::parse_number_value(refused).has_value());
    EXPECT_STREQ(qvohost::number_value_fault(refused), "not a number");
  }
}

}  // namespace
