// The numeric-informat routine: the blank-filled copy of a short source and
// the request it hands xfxbin. The course it shares with the other routines
// (no task, refusals, releases) is tested in shared_course_test.cpp.
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace modtest {
namespace {

constexpr double kUntouched = -7.25;

class FncinpnTest : public ModuleTest {
 protected:
  FncinpnTest() { names["ABC"] = attrs(1, 100, 10, 0, 31, 0); }

  static const char* source(Call& call) {
    return static_cast<const FNCSTR*>(call.get()->args[0].value)->data;
  }
};

struct FillCase {
  std::string text;
  int width;
  bool copied;
  std::string want_input;  // what the service can read: max(inlen, w) bytes
};

TEST_F(FncinpnTest, ShortSourceIsBlankFilledToTheWidthTable) {
  const std::vector<FillCase> cases = {
      {"12", 5, true, "12   "},
      {"", 3, true, "   "},
      {"12345", 5, false, "12345"},
      {"1234567", 5, false, "1234567"},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE("[" + c.text + "] width " + std::to_string(c.width));
    log.clear();
    Call call;
    call.text_value(c.text).name("abc").width(c.width);
    double result = kUntouched;

    ASSERT_EQ(inpn(call, &result), 0);

    const ServiceCall conv = one("xfxbin");
    EXPECT_EQ(conv.req.w, c.width);
    EXPECT_EQ(conv.req.d, 0);
    EXPECT_EQ(conv.req.inlen, static_cast<int>(c.text.size()));
    EXPECT_EQ(conv.req.in == source(call), !c.copied);
    EXPECT_EQ(wide_input, c.want_input);
    EXPECT_EQ(conv.req.out, &result);
    EXPECT_EQ(conv.req.outlen, 8);
    EXPECT_EQ(conv.req.ctl, 0);
    EXPECT_EQ(conv.req.outused, 0);
    EXPECT_TRUE(pads_zero(conv.req));
    EXPECT_EQ(result, script.number);
    EXPECT_EQ(scratch_allocs(), c.copied ? 1 : 0);
    expect_released_once();
  }
}

TEST_F(FncinpnTest, NoWidthMeansNoCopy) {
  names["ABC"] = attrs(1, 100, -1, 0, 31, 0);
  Call call;
  call.text_value("12").name("abc");
  double result = kUntouched;

  ASSERT_EQ(inpn(call, &result), 0);

  const ServiceCall conv = one("xfxbin");
  EXPECT_EQ(conv.req.w, -1);
  EXPECT_EQ(conv.req.in, source(call));
  EXPECT_EQ(conv.req.inlen, 2);
  EXPECT_EQ(scratch_allocs(), 0);
  expect_released_once();
}

// The copy is made and given back in every arena.
TEST_F(FncinpnTest, CopyReleasedToTheMarkInEveryArena) {
  for (const Arena a : {Arena::kNoBlock, Arena::kFullBlock, Arena::kRoomy}) {
    SCOPED_TRACE(arena_name(a));
    use_arena(a);
    log.clear();
    Call call;
    call.text_value("7").name("abc").width(9);
    double result = kUntouched;

    ASSERT_EQ(inpn(call, &result), 0);
    EXPECT_EQ(wide_input, "7" + blanks(8));
    expect_released_once();
  }
}

}  // namespace
}  // namespace modtest
