// --field lists read as numfmt reads them.
#include "devhost/qvohost/field_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvohost::FieldList;
// The bound that stands for a range with no end, as in "3-", named short so the tables below read
// plainly.
constexpr size_t kOpen = FieldList::kOpen;

// Flattens the list's ranges into pairs of first and last, so that EXPECT_EQ can compare them with
// a table and print both sides when they differ.
std::vector<std::pair<size_t, size_t>> ranges(const FieldList& list) {
  std::vector<std::pair<size_t, size_t>> out;
  for (const auto& r : list.ranges()) out.emplace_back(r.first, r.last);
  return out;
}

// Each text is parsed; the ranges come back sorted and merged, and needed() is the highest field a
// record must reach. For "7-,2,8-9", 8-9 lies inside 7-, so the ranges are {2,2} and {7,open}, and
// needed is 7, the start of the open range.
TEST(FieldListTest, FormsAndMerges) {
  const struct {
    const char* text;
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t needed;
  } cases[] = {
      {"2", {{2, 2}}, 2},
      {"2-4", {{2, 4}}, 4},
      {"3-", {{3, kOpen}}, 3},
      {"-3", {{1, 3}}, 3},
      {"-", {{1, kOpen}}, 1},
      {"5,1,3", {{1, 1}, {3, 3}, {5, 5}}, 5},
      {"1 3\t5", {{1, 1}, {3, 3}, {5, 5}}, 5},
      {"1,2,3-4", {{1, 4}}, 4},    // touching ranges merge
      {"2-6,4-5,1", {{1, 6}}, 6},  // overlapping ones too
      {"7-,2,8-9", {{2, 2}, {7, kOpen}}, 7},
      {"1,,2,", {{1, 2}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const FieldList list = FieldList::parse(c.text);
    EXPECT_EQ(ranges(list), c.ranges);
    EXPECT_EQ(list.needed(), c.needed);
  }
  // A list built with no text names field 1 alone.
  EXPECT_EQ(ranges(FieldList()), (std::vector<std::pair<size_t, size_t>>{{1, 1}}));
}

// Every text here must throw std::invalid_argument whose message is exactly `why`. Empty text and
// "," are refused, while "1,,2," above is accepted: empty items are skipped only when something
// else is named.
TEST(FieldListTest, RefusalsSayWhy) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"0", "fields are numbered from 1"},
      {"0-3", "fields are numbered from 1"},
      {"3-2", "invalid decreasing range '3-2'"},
      {"a", "invalid field range 'a'"},
      {"1-2-3", "invalid field range '1-2-3'"},
      {"+1", "invalid field range '+1'"},
      {"1.5", "invalid field range '1.5'"},
      {"99999999999999999999", "field number '99999999999999999999' is too large"},
      {"", "no field named"},
      {",", "no field named"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)FieldList::parse(c.text);
      // Reached only when parse returned, which is itself the failure.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.why);
    }
  }
}

}  // namespace
