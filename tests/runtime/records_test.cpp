/*
 * Tests the Call builder that assembles the argument record a module receives. Each setter fills
 * one argument slot and raises the count to cover it, and nargs and mode override the count and
 * mode afterwards. marked reports which argument carries the invalid flag, or -1 if none does.
 */
#include <gtest/gtest.h>

#include "devhost/runtime/call.h"

namespace devhost {
namespace {

// Text arguments hold an FNCSTR; this reads slot k as one.
const FNCSTR& str(Call& c, int k) { return *static_cast<FNCSTR*>(c.get()->args[k].value); }

TEST(CallTest, BuildsArgumentsAndCountsThem) {
  Call c;
  c.text_value("AB").name("$HEX8.");
  EXPECT_EQ(c.get()->nargs, 2);
  EXPECT_EQ(c.get()->mode, 'x');
  EXPECT_EQ(c.get()->args[0].flags, 0);
  EXPECT_EQ(std::string(str(c, 0).data, str(c, 0).len), "AB");
  EXPECT_EQ(std::string(str(c, 1).data, str(c, 1).len), "$HEX8.");

  // decimals fills slot 3 and lifts the count from 2 to 4, leaving slot 2 for the width.
  c.decimals(2.5);
  EXPECT_EQ(c.get()->nargs, 4);
  EXPECT_EQ(*static_cast<double*>(c.get()->args[3].value), 2.5);
  c.width_null();
  EXPECT_EQ(c.get()->args[2].value, nullptr);
  // The count can be set below the number of slots built.
  c.nargs(3).mode('k');
  EXPECT_EQ(c.get()->nargs, 3);
  EXPECT_EQ(c.get()->mode, 'k');
}

TEST(CallTest, NumbersNullNamesAndMarks) {
  Call c;
  c.number_value(1.5).name_null();
  EXPECT_EQ(c.get()->args[0].flags & kArgNumeric, kArgNumeric);
  EXPECT_EQ(*static_cast<double*>(c.get()->args[0].value), 1.5);
  EXPECT_EQ(str(c, 1).data, nullptr);
  // Calling text_value again rewrites slot 0. An empty text has non-null data and length 0, unlike
  // name_null's null data.
  c.text_value("");
  EXPECT_NE(str(c, 0).data, nullptr);
  EXPECT_EQ(str(c, 0).len, 0);

  EXPECT_EQ(c.marked(), -1);
  c.get()->args[2].status |= kArgInvalid;
  EXPECT_TRUE(c.invalid(2));
  EXPECT_EQ(c.marked(), 2);
  c.clear_status();
  EXPECT_EQ(c.marked(), -1);
}

}  // namespace
}  // namespace devhost
